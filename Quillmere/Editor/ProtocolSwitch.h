#pragma once

#include <ShareProtocol.h>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class ProtocolButton;

// "Protocol" and one small button per protocol; the protocol the address parses as is
// marked. A press asks for the address to be rewritten to that protocol's scheme.
class ProtocolSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit ProtocolSwitch(QWidget *parent = nullptr);

    void setActive(std::optional<ShareProtocol> proto);
    std::optional<ShareProtocol> active() const { return m_active; }
    ProtocolButton *button(ShareProtocol proto) const;

Q_SIGNALS:
    void chosen(ShareProtocol proto);

private:
    std::optional<ShareProtocol> m_active;
    QList<ProtocolButton *> m_buttons;
};

// One protocol's button: its short code, framed while it is the active one.
class ProtocolButton : public QAbstractButton
{
    Q_OBJECT

public:
    ProtocolButton(ShareProtocol proto, QWidget *parent = nullptr);

    ShareProtocol proto() const { return m_proto; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont codeFont(bool active);

    ShareProtocol m_proto;
    bool m_active = false;
};
