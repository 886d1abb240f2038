#pragma once

#include <MountedVolume.h>

#include <QWidget>

class ProtoTag;
class QPushButton;
class ShareStore;

// A network volume that no saved line claims, in the "Mounted elsewhere" section: its
// protocol, name and source, "Open" and "Save to Quillmere" (which adds it as a kept line).
class ElsewhereRow : public QWidget
{
    Q_OBJECT

public:
    ElsewhereRow(ShareStore &store, const MountedVolume &volume, QWidget *parent = nullptr);

    const MountedVolume &volume() const { return m_volume; }
    void setVolume(const MountedVolume &volume);
    QString sourceText() const; // host + "/" + share

    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    double textLeft() const;

    ShareStore &m_store;
    MountedVolume m_volume;
    ProtoTag *m_tag;
    QPushButton *m_open;
    QPushButton *m_save;
};
