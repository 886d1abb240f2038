#pragma once

#include <QWidget>

class PageHeader;
class SettingsForm;
class ShareStore;

// The manager window's Settings page: the page header over the settings form.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(ShareStore &store, QWidget *parent = nullptr);

    PageHeader *header() const { return m_header; }
    SettingsForm *form() const { return m_form; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageHeader *m_header;
    SettingsForm *m_form;
};
