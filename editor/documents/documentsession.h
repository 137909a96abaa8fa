#pragma once

#include "documentfile.h"

// The document's file through its life, as the window's commands lead it:
// leaving it with the user's answer passed in (before New, Open and
// closing) and Save as. The window asks the questions and keeps the caption
// and the editor's text; opening, binding and saving are DocumentFile's
// operations, reached through file().
class DocumentSession
{
public:
    // The answer to "save the current file?" when the document is left.
    enum class Answer { Yes, No, Cancel };

    DocumentFile &file() { return m_file; }
    const DocumentFile &file() const { return m_file; }
    QString name() const { return m_file.name(); }

    // Leaving the document (New, Open, closing): Yes writes the text and
    // drops the backup copy, No puts the backup copy back, Cancel stays.
    // Returns whether leaving goes on; when Yes fails, *error says why and
    // the document stays.
    bool leave(Answer answer, const TextFile::Pieces &text, SafeFile::Error *error);
    // Save as: the document is left as No leaves it, then the text is saved
    // under `name`, which the document becomes.
    SafeFile::Error saveAs(const QString &name, const TextFile::Pieces &text);

private:
    DocumentFile m_file;
};
