#pragma once

#include "spellscan.h"
#include "textview.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

class QMenu;
class Speller;

// Misspelt words of a TextView underlined, and the context menu of one:
// corrections and "Добавить в словарь" above the view's own items.
//
// The view asks for a line's underlines as it paints it: they come from a
// line cache (by the line's text and the state it starts in, so that lines
// moving up or down keep theirs) and the speller's kept answers. Words not
// asked about yet, and the scan of lines far ahead of those known, wait for
// idle time and go in small slices: typing never waits for the
// dictionaries.
class SpellCheck : public QObject
{
    Q_OBJECT

public:
    // Checks view's text once a speller is given; parent must not be the
    // view (the check lets go of the view when it goes first).
    SpellCheck(TextView *view, QObject *parent);
    ~SpellCheck() override;

    void setSpeller(std::shared_ptr<Speller> speller);
    const std::shared_ptr<Speller> &speller() const { return m_speller; }

    // Lines at least this long are not checked (a page in one line).
    static constexpr qsizetype LongLine = 65536;

    // The misspelt words of a line as far as known now (what the view would
    // underline), in columns.
    std::vector<SpellScan::Word> misspelt(qsizetype line);
    // Whether nothing waits for idle time.
    bool isIdle() const { return !m_idle.isActive(); }

    // The menu for a right click at a viewport point: with corrections when
    // the point is on an underlined word.
    QMenu *createContextMenu(QPoint viewportPoint, QWidget *parent);

signals:
    // The personal list could not be written.
    void failed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LineResult {
        SpellScan::State state; // at the line's start
        QString text;
        std::vector<SpellScan::Word> misspelt;
        bool complete = false; // every word had an answer
    };

    void underlinesOf(qsizetype line, std::vector<TextView::Underline> *underlines);
    const LineResult *resultOf(qsizetype line);
    // The state at the start of line, scanning the lines before it when
    // they are few; false when they wait for idle time.
    bool stateAt(qsizetype line, SpellScan::State *state);
    void scanStates(qsizetype upTo);
    void onContentsChange(qint64 position);
    void runSlice();
    // The misspelt word around a position and its span, or an empty word.
    QString misspeltAt(qint64 position, qint64 *start);
    void addToDictionary(const QString &word);

    QPointer<TextView> m_view;
    std::shared_ptr<Speller> m_speller;
    // The state at the start of each line [0, m_known).
    std::vector<SpellScan::State> m_states;
    qsizetype m_known = 1;
    qsizetype m_scanTarget = -1; // the line the idle scan goes to
    std::unordered_map<qsizetype, LineResult> m_lines;
    QStringList m_pendingWords;
    QSet<QString> m_pendingSet;
    QTimer m_idle;
};
