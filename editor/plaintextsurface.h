#pragma once

#include "editorsurface.h"

#include <memory>

class EditorControl;

// The window's editor as a QPlainTextEdit (EditorControl) with its
// QTextDocument; the words are coloured by a WordHighlighter.
std::unique_ptr<EditorSurface> makePlainTextSurface(EditorControl *editor);
