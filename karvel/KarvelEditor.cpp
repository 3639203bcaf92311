#include "Karvel.h"

#include "graphics/IGraphics.h"

using namespace iplug;

IGraphics* EditorGraphicsCallback::operator()() const
{
  return new IGraphics(*plug, 394, 558, 60, 1.0f);
}

void EditorLayoutCallback::operator()(IGraphics* graphics) const
{
  (void)graphics;
}
