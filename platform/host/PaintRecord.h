#pragma once
// What a laid-out tree draws, node by node, kept by a canvas from one render to the next so that only the
// area whose drawing changed is painted again.
//
//     PaintRecord now = PaintRecord::of(root);
//     QRegion dirty = PaintRecord::changed(before, now);   // empty when nothing drawn changed
//     before = std::move(now);
//
// A node is matched across renders by its identity and kind. Each drawing node keeps a digest of what
// paintTree draws for it (frame, content, colours resolved in its scheme, text and its font) and the area
// it covers. Nodes that change how their whole subtree is drawn (opacity, clip, a button's dimming, a
// shadow, a transform) cover their subtree. What cannot be compared cheaply counts as changed. Like the
// painter, it leaves scroll content, text fields and native views to their own widgets.
#include <QRegion>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Node.h"

namespace platform::host {

/// Where a node's own drawing falls (a text, picture, symbol, shape, divider or progress), with the edges
/// antialiasing touches, in the tree's coordinates; empty for nodes that draw nothing of their own.
QRectF ownArea(const ui::Node& n);

class PaintRecord {
public:
    /// The record of what `root` draws, in the tree's coordinates.
    static PaintRecord of(const ui::Node& root);
    /// The area, in the tree's coordinates, that is drawn differently in `after` than in `before`: the old
    /// and new areas of every node whose drawing changed, came or went.
    static QRegion changed(const PaintRecord& before, const PaintRecord& after);

    bool empty() const { return drawn_.empty(); }

private:
    struct Drawn {
        std::uint64_t look = 0;
        QRectF area;
        /// A picture's pixels, held so that equal looks never stand for different pixels at a reused address.
        ui::Bitmap bitmap;
        /// The area is not compared: it follows from the frames in the look, the node's or those below it.
        bool operator==(const Drawn& o) const { return look == o.look && bitmap == o.bitmap; }
    };
    friend class PaintRecorder;
    std::unordered_map<std::string, Drawn> drawn_;
};

}  // namespace platform::host
