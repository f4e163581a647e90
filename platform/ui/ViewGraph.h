#pragma once
// Renders a root view into a resolved, laid-out tree and keeps what must outlive one render: view state,
// observed objects, appear/disappear hooks, tasks, and the sheets, popovers and alerts being shown.
//
//     ViewGraph graph([&] { return HomeLayout(stateFromStore(), actions); });
//     graph.observe(store);              // a change of the store re-renders on the next loop turn
//     const Node& tree = graph.root();   // renders now if anything changed
//
// Everything runs on the main actor. Hooks run after the render that shows or removes their view.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Published.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace platform::ui {

class TextMeasurer;
struct GraphCore;

/// A sheet, popover, alert or confirmation dialog that is up, with its content rendered and laid out.
struct Presentation {
    enum class Kind : std::uint8_t { sheet, popover, alert, confirmationDialog };
    Kind kind = Kind::sheet;
    std::string identity;
    /// Title and message of an alert or dialog.
    std::string title;
    std::optional<std::string> message;
    std::unique_ptr<Node> content;
    /// Identity and frame of the view it is attached to (popovers point at it); the frame is in the
    /// coordinates of the root it lives in.
    std::string anchorIdentity;
    Rect anchor;
    /// Identity of the presentation whose content holds the anchor; empty for the window's own tree.
    std::string parentIdentity;
    /// Closes it, as the person closing it would (sets its binding false).
    std::function<void()> dismiss;
};

class ViewGraph {
public:
    explicit ViewGraph(std::function<View()> root);
    ~ViewGraph();
    ViewGraph(const ViewGraph&) = delete;
    ViewGraph& operator=(const ViewGraph&) = delete;

    /// Re-renders on the next turn of the main loop after every change `object` announces, for as long as
    /// the graph lives.
    void observe(ObservableObject& object);

    /// The environment the root starts from (colour scheme, active state, open-URL handler).
    const Environment& baseEnvironment() const;
    void setBaseEnvironment(Environment env);
    /// The size the root is offered (a window's content size); unspecified asks for the root's ideal size.
    void setProposedSize(ProposedSize size);
    void setMeasurer(std::shared_ptr<TextMeasurer> measurer);
    TextMeasurer& measurer() const;

    /// The host's scroll position of the scroll view of that identity: how far its content is scrolled up. A
    /// lazy stack or grid in it builds the children that come near on a later render.
    void setScrollOffset(const std::string& identity, double offset);
    /// Asks for a render on the next turn of the main loop (several requests make one render).
    void setNeedsRender();
    bool needsRender() const;
    /// Renders now: resolves the tree, lays it out, runs the hooks of views that appeared or went.
    void render();
    /// The current tree; renders first when something asked for a render.
    const Node& root();
    /// The presentations that are up, outermost first; renders first when needed.
    std::vector<const Presentation*> presentations();
    /// Number of renders so far.
    std::uint64_t renderCount() const;

    /// Called after every render.
    Subject<Unit>& rendered();

    /// Ends the graph's views: disappear hooks run and tasks are cancelled. The destructor does it too.
    void tearDown();

private:
    std::shared_ptr<GraphCore> core_;
};

}  // namespace platform::ui
