#pragma once

#include "editorsurface.h"

#include <memory>

class TextView;

// The window's editor as the engine's TextView; the words are coloured by a
// WordColoring given to the view as its line colouring.
std::unique_ptr<EditorSurface> makeViewSurface(TextView *view);
