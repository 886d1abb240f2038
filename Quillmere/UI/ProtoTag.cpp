/*
 * Draws a fixed 36×17 badge: the protocol's code inside a rounded 1-point border, in ink when
 * active and fainter ink otherwise. Each distinct code, active flag and appearance is painted once
 * through PaintCache and copied after that, so many rows with the same tag share one pixmap. The
 * accessible name follows the protocol each time it is set.
 */
#include "ProtoTag.h"

#include "PaintCache.h"

#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int tagWidth = 36;
constexpr int tagHeight = 17;
} // namespace

ProtoTag::ProtoTag(std::optional<ShareProtocol> proto, std::optional<QString> raw, bool active, QWidget *parent)
    : QWidget(parent)
    , m_proto(proto)
    , m_raw(std::move(raw))
    , m_active(active)
{
    // Fixed size, so layout never depends on the code; a long code elides instead of widening the
    // tag.
    setFixedSize(tagWidth, tagHeight);
    setAccessibleName(spokenName(m_proto));
}

// There is no equality check here, so every call resets the accessible name and repaints.
void ProtoTag::setProto(std::optional<ShareProtocol> proto, std::optional<QString> raw)
{
    m_proto = proto;
    m_raw = std::move(raw);
    setAccessibleName(spokenName(m_proto));
    update();
}

void ProtoTag::setActive(bool active)
{
    if (active == m_active) {
        return;
    }
    m_active = active;
    update();
}

QString ProtoTag::code(std::optional<ShareProtocol> proto, const std::optional<QString> &raw)
{
    if (!proto) {
        // With no protocol, the raw word is shown upper-cased, e.g. "ext4" becomes "EXT4"; with
        // neither, "NET" is shown.
        return raw ? raw->toUpper() : QStringLiteral("NET");
    }
    switch (proto->value()) {
    case ShareProtocol::smb: return QStringLiteral("SMB");
    case ShareProtocol::afp: return QStringLiteral("AFP");
    case ShareProtocol::nfs: return QStringLiteral("NFS");
    case ShareProtocol::webdav: return QStringLiteral("DAV");
    case ShareProtocol::webdavs: return QStringLiteral("DAVS");
    }
    // Reached only for a value outside the listed cases, giving an empty code.
    return {};
}

QString ProtoTag::spokenName(std::optional<ShareProtocol> proto)
{
    return proto ? proto->label() : QStringLiteral("Network volume");
}

QFont ProtoTag::font()
{
    QFont font = Theme::systemFont(9.5, QFont::DemiBold, true);
    // An absolute 0.6-point letter spacing widens the small monospaced letters.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QSize ProtoTag::sizeHint() const
{
    return QSize(tagWidth, tagHeight);
}

void ProtoTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance appearance = Theme::appearance(this);
    const QString text = code(m_proto, m_raw);
    // The key carries everything the drawing depends on (the code, the active flag and the
    // appearance); PaintCache adds the size and the pixel ratio.
    const QString key = QStringLiteral("proto-tag:%1:%2:%3").arg(text).arg(int(m_active)).arg(int(appearance));
    PaintCache::paint(&painter, QPointF(0, 0), QSizeF(tagWidth, tagHeight), key, [&](QPainter *p) {
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(0, 0, tagWidth, tagHeight);
        const QFont tagFont = font();
        p->setFont(tagFont);
        p->setPen((m_active ? Theme::ink : Theme::ink3).resolve(appearance));
        // Elided to the tag's full width, so a long raw word ends in an ellipsis instead of
        // spilling past the border.
        const QString shown = QFontMetricsF(tagFont).elidedText(text, Qt::ElideRight, tagWidth);
        p->drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, shown);

        QPainterPath border;
        // Inset by half a point so the 1-point border falls on whole pixels, with the radius
        // reduced to match.
        border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::tag - 0.5, Theme::Radius::tag - 0.5);
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen((m_active ? Theme::ruleStrong : Theme::rule).resolve(appearance), 1.0));
        p->drawPath(border);
    });
}
