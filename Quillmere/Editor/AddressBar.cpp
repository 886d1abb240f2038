/*
 * Puts a link glyph, a frameless line edit and a clear button in a row, over a rounded well that
 * the bar paints itself. textEdited is re-emitted only for the user's changes: typing, reported by
 * the field's own signal, or the clear button, which empties the field and emits an empty string.
 * setText changes the text without a signal. The clear button's visibility is synced again after
 * each of these. An event filter repaints the bar when the field's focus changes, so the focus
 * ring follows it.
 */
#include "AddressBar.h"

#include "EditorTexts.h"
#include "FocusRing.h"
#include "SymbolButton.h"
#include "SymbolGlyph.h"
#include "Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double wellRadius = 8;
} // namespace

AddressBar::AddressBar(QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_clear(new SymbolButton(QStringLiteral("xmark.circle.fill"), 12, Theme::ink3, this))
{
    setFixedHeight(40);
    setAttribute(Qt::WA_Hover);

    m_field->setFrame(false);
    m_field->setAccessibleName(EditorTexts::addressKicker);
    m_field->setPlaceholderText(EditorTexts::addressPrompt);
    m_field->setFont(Theme::systemFont(14, QFont::Normal, true));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The well behind the field is this bar's own drawing.
    QPalette clear = m_field->palette();
    // A transparent base lets the bar's own well show through the field.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    m_field->installEventFilter(this);

    m_clear->setToolTip(EditorTexts::clearAddress);
    m_clear->setAccessibleName(EditorTexts::clearAddress);
    // Without focus, a click on the clear button does not take the focus from the field, so the
    // ring stays.
    m_clear->setFocusPolicy(Qt::NoFocus);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(int(Theme::Space::s));
    row->addWidget(new SymbolGlyph(QStringLiteral("link"), 12, Theme::ink3, this));
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        syncClearButton();
        Q_EMIT textEdited(text);
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // QLineEdit::clear emits no textEdited, so the bar emits the empty text itself.
        m_field->clear();
        syncClearButton();
        Q_EMIT textEdited(QString());
    });
    syncClearButton();
}

QString AddressBar::text() const
{
    return m_field->text();
}

void AddressBar::setText(const QString &text)
{
    // Skipping an unchanged setText leaves the cursor and the selection where they are.
    if (m_field->text() != text)
        m_field->setText(text);
    syncClearButton();
}

void AddressBar::syncClearButton()
{
    m_clear->setVisible(!m_field->text().isEmpty());
}

bool AddressBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches focus changes to repaint the ring; every event still goes on to its usual
    // handling.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void AddressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath well;
    well.addRoundedRect(box, wellRadius, wellRadius);
    painter.fillPath(well, Theme::well.resolve(this));

    QPainterPath border;
    // Inset by half a pixel, with the radius reduced to match, so the 1 px stroke stays inside the
    // bar and follows the well's curve.
    border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), wellRadius - 0.5, wellRadius - 0.5);
    painter.strokePath(border, QPen(Theme::rule.resolve(this), 1.0));
    // The field inside draws no frame of its own: the ring goes round the whole well.
    if (m_field->hasFocus())
        FocusRing::paint(&painter, box, wellRadius, Theme::appearance(this));
}
