/*
 * Turns the answer on leaving a document into DocumentFile operations.
 */
#include "documentsession.h"

bool DocumentSession::leave(Answer answer, const TextFile::Pieces &text, SafeFile::Error *error)
{
    switch (answer) {
    case Answer::Yes:
        *error = m_file.keep(text);
        return !error->failed();
    case Answer::No:
        m_file.revert();
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

SafeFile::Error DocumentSession::saveAs(const QString &name, const TextFile::Pieces &text)
{
    // Reverted first, while the old name is still bound: save() binds the document to `name`.
    m_file.revert();
    return m_file.save(name, text, true);
}
