#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class MotionValue;
struct MotionSpec;

// A vertical list of rows keyed by id (share id, route id, event id, mount point), laid
// out top to bottom at their preferred heights and the list's full width.
//
//   auto *list = new KeyedList([this](const QString &key) { return new MyRow(key); });
//   list->setRules(KeyedList::Rules::between);
//   list->setKeys(ids);                       // after every publish of the store
//   for (const QString &key : list->keys())
//       static_cast<MyRow *>(list->row(key))->refresh();  // rows update in place
//
// setKeys() brings the rows in line with the keys: a row whose key stays is kept as it is
// (moved when the order changed), so focus, hover and any open menu survive; a new key
// gets a row from the factory; a row whose key left is deleted. Inside a withMotion()
// change new rows slide in from 8 points below while fading in, and rows that left fade
// out sliding 8 points down before they are deleted (a fade alone under reduce motion).
// Off screen rows come and go at once, and hiding the list ends its transitions.
// Rules, when asked for, are 1-point Theme::rule hairlines drawn by the list itself.
class KeyedList : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *(const QString &key)>;
    enum class Rules { none, between, beforeEach };

    explicit KeyedList(Factory factory, QWidget *parent = nullptr);

    void setRules(Rules rules);
    void setSpacing(double spacing);

    void setKeys(const QStringList &keys);
    const QStringList &keys() const { return m_keys; }
    QWidget *row(const QString &key) const { return m_rows.value(key); }
    bool isEmpty() const { return m_keys.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // A row was made by the factory (not emitted for rows that stayed).
    void rowAdded(const QString &key, QWidget *row);

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int ruleCountBefore(int index) const;
    int rowHeight(QWidget *row, int width) const;
    void layoutRows();
    const MotionSpec *transition() const;
    void enter(QWidget *row);
    void leave(QWidget *row);
    void track(MotionValue *progress);
    void settle();

    Factory m_factory;
    Rules m_rules = Rules::none;
    double m_spacing = 0;
    QStringList m_keys;
    QHash<QString, QWidget *> m_rows;
    QHash<QWidget *, double> m_entering; // row → entry progress 0...1
    QList<double> m_ruleYs;
    QList<QPointer<MotionValue>> m_transitions; // entries and exits under way
};
