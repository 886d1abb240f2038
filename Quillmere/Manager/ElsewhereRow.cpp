/*
 * Shows one row for a mounted volume: a protocol tag at the left, then the bold name and the grey
 * host/share source, then Open and Save buttons aligned right. place() sets the child widgets'
 * geometry on each resize, and paintEvent reads the Open button's x to know where the texts must
 * stop, so painting relies on place() having run. Open asks the store's desktop service to open
 * the mount point; Save hands the volume to the store.
 */
#include "ElsewhereRow.h"

#include "ManagerTexts.h"

#include <ProtoTag.h>
#include <QuietButtonStyle.h>
#include <ShareStore.h>
#include <Theme.h>

#include <Desktop.h>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

constexpr double Side = Theme::Space::l;
constexpr double Vertical = 10;
constexpr double Gap = Theme::Space::m;

} // namespace

ElsewhereRow::ElsewhereRow(ShareStore &store, const MountedVolume &volume, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_volume(volume)
    , m_tag(new ProtoTag(volume.proto, volume.fsType, false, this))
    , m_open(new QPushButton(ManagerTexts::open(), this))
    , m_save(new QPushButton(ManagerTexts::saveToQuillmere(), this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QuietButtonStyle::apply(m_open, true);
    QuietButtonStyle::apply(m_save, true);
    for (QPushButton *button : {m_open, m_save})
        button->setAutoDefault(false);
    connect(m_open, &QPushButton::clicked, this,
            [this] { m_store.services().desktop->openFolder(m_volume.mountPoint); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_store.save(m_volume); });
    setAccessibleName(volume.displayName());
}

void ElsewhereRow::setVolume(const MountedVolume &volume)
{
    // An equal volume skips the retag, the name change and the repaint.
    if (volume == m_volume)
        return;
    m_volume = volume;
    m_tag->setProto(volume.proto, volume.fsType);
    setAccessibleName(volume.displayName());
    update();
}

QString ElsewhereRow::sourceText() const
{
    return m_volume.host + QLatin1Char('/') + m_volume.share;
}

QSize ElsewhereRow::sizeHint() const
{
    // The height is the taller of the name line and the Save button, plus 10 above and below; the
    // width of 600 is only a preference.
    const double text = std::ceil(QFontMetricsF(Theme::Typo::bodyStrong()).height());
    const double height = qMax(text, double(m_save->sizeHint().height())) + 2 * Vertical;
    return QSize(600, int(std::ceil(height)));
}

QSize ElsewhereRow::minimumSizeHint() const
{
    // The minimum width covers both side margins, the tag, both buttons and four gaps, plus 80
    // pixels left for the texts.
    return QSize(int(2 * Side + m_tag->sizeHint().width() + m_open->sizeHint().width() + m_save->sizeHint().width()
                     + 4 * Gap + 80),
                 sizeHint().height());
}

double ElsewhereRow::textLeft() const
{
    return Side + m_tag->sizeHint().width() + Gap;
}

void ElsewhereRow::place()
{
    const double mid = height() / 2.0;
    const QSize tag = m_tag->sizeHint();
    m_tag->setGeometry(int(Side), int(std::lround(mid - tag.height() / 2.0)), tag.width(), tag.height());
    const QSize save = m_save->sizeHint();
    const QSize open = m_open->sizeHint();
    // Save sits one Side margin from the right edge, and Open one Gap to its left; each child is
    // centred on the row's middle with lround.
    const int saveX = int(width() - Side - save.width());
    m_save->setGeometry(saveX, int(std::lround(mid - save.height() / 2.0)), save.width(), save.height());
    m_open->setGeometry(int(saveX - Gap - open.width()), int(std::lround(mid - open.height() / 2.0)), open.width(),
                        open.height());
}

void ElsewhereRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ElsewhereRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance appearance = Theme::appearance(this);
    // The texts end one Gap before the Open button, whatever width the row has.
    const double right = m_open->x() - Gap;
    const QFontMetricsF nameMetrics(Theme::Typo::bodyStrong());
    // The name takes its natural width, capped at the space left, so a short name leaves the rest
    // to the source; the qMax below clamps a negative width to zero when the row is too narrow.
    const double nameWidth = qMin(std::ceil(nameMetrics.horizontalAdvance(m_volume.displayName())), right - textLeft());
    const QRectF name(textLeft(), 0, qMax(0.0, nameWidth), height());
    painter.setFont(Theme::Typo::bodyStrong());
    painter.setPen(Theme::ink.resolve(appearance));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_volume.displayName(), Qt::ElideRight, name.width() + 0.5));
    // The source takes whatever is left after the name. Middle elision keeps both the host at the
    // start and the share at the end visible.
    const QRectF source(name.right() + Gap, 0, qMax(0.0, right - name.right() - Gap), height());
    const QFontMetricsF sourceMetrics(Theme::Typo::address());
    painter.setFont(Theme::Typo::address());
    painter.setPen(Theme::ink3.resolve(appearance));
    painter.drawText(source, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     sourceMetrics.elidedText(sourceText(), Qt::ElideMiddle, source.width()));
}
