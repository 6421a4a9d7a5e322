#pragma once
// Waiting for a document's maps to render without a window, as sub-commands do: the
// main loop runs in short steps, so that the rendering timers fire, until no object of
// the document renders. Not inside a progress window: the timers must run.
#include <cstdio>
#include <functional>
#include <memory>

class Model;

namespace MapPageItemWait {

// The step of the main loop, in seconds.
constexpr double kStepSeconds = 0.02;
// Long enough for any map of the default databases; a hung renderer still ends.
constexpr double kRenderTimeoutSeconds = 3600;

// runMainLoopFor runs the main loop for at most the seconds given. The mean progress of
// the rendering objects is printed to out as "Rendering map: NN %" lines, one for each
// ten per cent passed, ending with 100 %. False when timeoutSeconds passed first.
bool UntilNoItemRenders(const std::shared_ptr<Model>& model, const std::function<void(double)>& runMainLoopFor,
                        double timeoutSeconds, FILE* out = stderr);
// UntilNoItemRenders for kRenderTimeoutSeconds; when the maps did not finish, posts
// "The maps did not finish rendering." and answers false.
bool UntilMapsRender(const std::shared_ptr<Model>& model, const std::function<void(double)>& runMainLoopFor);

}  // namespace MapPageItemWait
