#pragma once

#include "textsearch.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <memory>

class TextDocument;
class TextView;
class FindBar;
class QTimer;
class QToolBar;

// The find bar's commands over the editor's text: Find next and previous,
// Replace, Replace all a slice at a time (Escape or a change of the text
// cancels it, the text as it was), and the count of matches, also a slice at
// a time.
//
// Searches run over a copy of the text. An edit only widens the span where
// the copy differs (TextSearch::ChangedSpan); the copy is brought up to date
// once, at the next search, and dropped when the bar closes, so typing costs
// the same whether the bar was ever opened or not.
class FindController : public QObject
{
    Q_OBJECT

public:
    // The bar lives in `host`, shown and hidden with it; `editor` gets the
    // focus back when the bar closes.
    FindController(TextDocument *document, TextView *view, FindBar *bar, QToolBar *host, QObject *parent = nullptr);
    ~FindController() override;

    bool isOpen() const;
    void open(bool withReplace);
    // The first call stops a running Replace all, the next closes the bar.
    void close();
    void findNext();
    void findPrevious();
    void replaceOne();
    void replaceAll();

    // The characters of the search copy (0 while there is none): for tests
    // and benchmarks of what the bar keeps.
    qsizetype copySize() const { return m_searchText.size(); }

signals:
    // Memory ran out in a command; the text is as it was.
    void outOfMemory();

private:
    void textChanged(qint64 position, qint64 removed, qint64 added);
    void followEdit(qint64 position, qint64 removed, qint64 added);
    QStringView searchText();
    void dropCopy();
    QRegularExpression searchExpression();
    bool readyToSearch(QRegularExpression *re);
    void showMatch(const TextSearch::Match &match, bool backward);
    // The shown match, when the caret still waits at its end.
    TextSearch::Match shownMatch() const;
    void restartCount();
    void countSome();
    void replaceSome();
    void applyReplacement(TextSearch::Replacement r);
    bool cancelReplaceAll();
    template<class Step> bool withinMemory(Step step);

    TextDocument *m_document;
    TextView *m_view;
    FindBar *m_bar;
    QToolBar *m_host;
    // The text as last searched (null when there is none), and where the
    // text has changed since.
    QString m_searchText;
    TextSearch::ChangedSpan m_changed;
    // The match shown while the focus is in the bar: the caret waits at its
    // end, and the match is selected once the editor has the focus again.
    TextSearch::Match m_shownMatch;
    QTimer *m_countTimer;
    QTimer *m_recountTimer;
    QRegularExpressionMatchIterator m_countMatches;
    qsizetype m_counted = 0;
    qsizetype m_countedEnd = 0; // where the last match counted ends
    std::unique_ptr<TextSearch::ReplaceAllRun> m_replaceRun;
    QTimer *m_replaceTimer;
};
