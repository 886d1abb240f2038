/*
 * Lays out a "Protocol" caption followed by one ProtocolButton for each protocol in
 * ShareProtocol::allCases, with a trailing stretch. A click on a button is re-emitted as `chosen`
 * with that button's protocol. `setActive` then marks at most the one button whose raw value
 * matches. Each button paints its short code, framed and in the semibold face while it is active.
 */
#include "ProtocolSwitch.h"

#include "AddressParts.h"
#include "EditorTexts.h"
#include "FocusRing.h"
#include "Theme.h"
#include "ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

ProtocolSwitch::ProtocolSwitch(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *caption = new ThemedLabel(EditorTexts::protocolCaption, Theme::Typo::small(), Theme::ink3, this);
    caption->setContentsMargins(0, 0, 4, 0);
    row->addWidget(caption);
    // The lambda captures `proto` by value, so each button emits its own protocol.
    for (ShareProtocol proto : ShareProtocol::allCases()) {
        auto *button = new ProtocolButton(proto, this);
        connect(button, &QAbstractButton::clicked, this, [this, proto] { Q_EMIT chosen(proto); });
        m_buttons.append(button);
        row->addWidget(button);
    }
    row->addStretch(1);
}

void ProtocolSwitch::setActive(std::optional<ShareProtocol> proto)
{
    m_active = proto;
    // No button is marked when `proto` is empty. Protocols are matched by their raw values.
    for (ProtocolButton *button : std::as_const(m_buttons))
        button->setActive(proto && proto->rawValue() == button->proto().rawValue());
}

// Returns nullptr when no button's raw value matches.
ProtocolButton *ProtocolSwitch::button(ShareProtocol proto) const
{
    for (ProtocolButton *button : m_buttons) {
        if (button->proto().rawValue() == proto.rawValue())
            return button;
    }
    return nullptr;
}

ProtocolButton::ProtocolButton(ShareProtocol proto, QWidget *parent)
    : QAbstractButton(parent)
    , m_proto(proto)
{
    // The button's text is the short code, and both the tooltip and the accessible name spell out
    // the label and the scheme.
    setText(AddressParts::shortCode(proto));
    setToolTip(EditorTexts::useProtocol(proto.label(), proto.urlScheme()));
    setAccessibleName(EditorTexts::useProtocol(proto.label(), proto.urlScheme()));
    // Tab can reach the button, but a mouse click does not give it focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QFont ProtocolButton::codeFont(bool active)
{
    return Theme::systemFont(10.5, active ? QFont::DemiBold : QFont::Normal, true);
}

void ProtocolButton::setActive(bool active)
{
    // Setting the same state again does not repaint.
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QSize ProtocolButton::sizeHint() const
{
    // Sized for the semibold face, so marking a button never moves its neighbours.
    const QFontMetricsF metrics(codeFont(true));
    // The button adds 14 px across and 6 px down around the semibold text, rounded up.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 14)), int(std::ceil(metrics.height() + 6))};
}

void ProtocolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_active) {
        QPainterPath frame;
        // The half-pixel inset keeps the 1-px stroke on the pixel grid, and the radius is reduced
        // by the same half pixel so the curve matches.
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::tag - 0.5,
                             Theme::Radius::tag - 0.5);
        painter.strokePath(frame, QPen(Theme::ruleStrong.resolve(this), 1.0));
    }
    painter.setFont(codeFont(m_active));
    QColor ink = (m_active ? Theme::ink : Theme::ink3).resolve(this);
    // While the button is pressed, the ink's alpha is scaled by 0.6.
    if (isDown())
        ink.setAlphaF(ink.alphaF() * 0.6f);
    painter.setPen(ink);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    // The focus ring is painted over the frame and the text.
    if (hasFocus())
        FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::tag, Theme::appearance(this));
}
