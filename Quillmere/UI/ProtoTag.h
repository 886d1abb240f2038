#pragma once

#include <ShareProtocol.h>

#include <QWidget>

#include <optional>

// The fixed-size badge naming a line's protocol, or a raw file-system word for a volume
// mounted by someone else.
class ProtoTag : public QWidget
{
    Q_OBJECT

public:
    explicit ProtoTag(std::optional<ShareProtocol> proto = std::nullopt, std::optional<QString> raw = std::nullopt,
                      bool active = true, QWidget *parent = nullptr);

    std::optional<ShareProtocol> proto() const { return m_proto; }
    std::optional<QString> raw() const { return m_raw; }
    bool isActive() const { return m_active; }
    void setProto(std::optional<ShareProtocol> proto, std::optional<QString> raw = std::nullopt);
    void setActive(bool active);

    // "SMB", "DAVS", the raw word upper-cased, or "NET".
    static QString code(std::optional<ShareProtocol> proto, const std::optional<QString> &raw);
    // What a screen reader says: the protocol's name, or "Network volume".
    static QString spokenName(std::optional<ShareProtocol> proto);
    static QFont font();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ShareProtocol> m_proto;
    std::optional<QString> m_raw;
    bool m_active;
};
