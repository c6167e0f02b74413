/*
 * Shows a bitmap as a shape of a decoration, in one of two forms chosen by look.style. For
 * kOutline the mask's contour is kept and the pixels are dropped; otherwise a pyramid holds the
 * pixels and a tile grid draws them. SetContent fills the form in use, UpdateView prepares it for
 * the current transform and clip, and Paint draws what was prepared. The grid is recreated under a
 * new serial when its pixels or the monitor profile change.
 */
#include "gpu/ShapeImage.h"

#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/GridPainting.h"
#include "gpu/ImageLevelChoice.h"
#include "gpu/SelectionDI.h"
#include "gpu/ViewGeometry.h"

#include "cmm/Profile.h"
#include "cmm/ProfileManager.h"
#include "datastorage/PixelPlane.h"

#include <atomic>
#include <cmath>

namespace Vemra::GPU {
namespace {

using DataStorage::DataPyramid;
using DataStorage::PixelPlane;

constexpr unsigned kShownChannels = 0x3FFFE;
constexpr int kOutline = 8;

// Numbers the bitmaps' changes for their grids; never 0.
int nextSerial()
{
    static std::atomic<unsigned> serial{0};
    // ~0u is skipped as well, since it would come out as -1; the loop steps past both values after
    // a wrap.
    unsigned next = ++serial;
    while (next == 0 || next == ~0u)
        next = ++serial;
    return int(next);
}

// A plane without a profile of a plain colour model is taken in that model's working profile.
DataStorage::ProfileRef processingOf(const PixelPlane& plane)
{
    if (plane.profile())
        return plane.profile();
    const unsigned colours = plane.channelMask(0x1FFE);
    const unsigned models[] = {2, 28, 480, 3584, 4096}; // gray, RGB, CMYK, Lab, palette
    // Model n pairs with entry n - 1: ids 2 to 4 give 28 and so model 2. Extra channels are masked
    // out beforehand, and a mixed set such as 30 matches nothing and gets no profile.
    for (int model = 1; model <= 5; ++model)
        if (colours == models[model - 1]) {
            auto* manager = DataStorage::cManagerCMM_Profile::Instance();
            return manager->GetProfile(manager->WorkingProfileName(model));
        }
    return {};
}

} // namespace

cShapeImage::cShapeImage(const Decoration& owner, int id, bool visible, int style, const PixelPlane& plane,
                         const IRect& rect, DPoint origin)
    : cDecoShape(owner, id, visible)
{
    // SetContent branches on the style, so it must be set first.
    look.style = style;
    SetContent(plane, rect, origin);
}

void cShapeImage::SetContent(const PixelPlane& plane, const IRect& rect, DPoint newOrigin)
{
    origin = newOrigin;
    const ISize size = plane.size();
    imageRect = {0, 0, double(size.width), double(size.height)};
    if (size.width >= 1 && size.height >= 1 && look.style == kOutline) {
        // Only the outline of the mask is kept.
        DataPyramid none;
        pyramid.swap(none);
        // Without this mark the build calls below could return at once and keep the old contour.
        outline.MarkDirty();
        if (rect == IRect{0, 0, size.width, size.height}) {
            outline.BuildFromPlane(plane);
            return;
        }
        const IRect part = rect.intersected({0, 0, size.width, size.height});
        const ISize partSize{std::max(0, part.width()), std::max(0, part.height())};
        DataPyramid copy(plane.pixelFormat(kShownChannels), partSize, plane.profile());
        if (!part.isEmpty())
            copy.setRect(plane, plane.channelMask(kShownChannels), part, {0, 0});
        outline.BuildFromPyramid(copy);
        // The part is stored from (0, 0), so imageRect shrinks to its size: {10, 10, 30, 20} from
        // a 100 x 100 plane gives {0, 0, 20, 10}.
        imageRect = {0, 0, double(partSize.width), double(partSize.height)};
        return;
    }
    if (size.width < 1 || size.height < 1) {
        DataPyramid none;
        pyramid.swap(none);
        outline.MarkDirty();
    } else {
        const DataStorage::ProfileRef processing = processingOf(plane);
        if (rect == IRect{0, 0, size.width, size.height}) {
            pyramid.assign(plane);
            // The working profile steps in just where assign brought none.
            if (!pyramid.profile() && processing)
                pyramid.setProcessing(processing);
        } else {
            const IRect part = rect.intersected({0, 0, size.width, size.height});
            const ISize partSize{std::max(0, part.width()), std::max(0, part.height())};
            DataPyramid copy = plane.palette() ? DataPyramid(plane.paletteRef(), partSize, processing)
                                               : DataPyramid(plane.pixelFormat(kShownChannels), partSize, processing);
            pyramid.swap(copy);
            if (!part.isEmpty())
                pyramid.setRect(plane, plane.channelMask(kShownChannels), part, {0, 0});
            imageRect = {0, 0, double(partSize.width), double(partSize.height)};
        }
    }
    grid.Recreate(nextSerial());
}

bool cShapeImage::IsEmpty() const
{
    return look.style == kOutline ? outline.Polylines().empty() : pyramid.levelCount() == 0;
}

DRect cShapeImage::Bounds()
{
    if (!visible || IsEmpty())
        return {};
    // origin is the bitmap point that lands on the decoration's zero: 20 pixels with an origin of
    // 5 span -5 to 15.
    return {imageRect.x0 - origin.x, imageRect.y0 - origin.y, imageRect.x1 - origin.x, imageRect.y1 - origin.y};
}

void cShapeImage::HitTest(DPoint p, bool, std::vector<int>& ids)
{
    const DRect b = Bounds();
    // Bitmaps with an id of 0 or above cannot be hit; the far edges are exclusive.
    if (id < 0 && !b.isEmpty() && p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1)
        ids.push_back(id);
}

bool cShapeImage::UpdateView(FastViewport& viewport, const IRect& clip)
{
    if (!visible || IsEmpty())
        return false;
    busy = true;
    // Clears busy on every way out, the early returns included; Paint draws nothing while it is
    // set.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{busy};
    // Bitmap pixels to view pixels.
    DAffineTransform m = DAffineTransform::scaleAndShift(1, 1, -origin.x, -origin.y).then(owner.Transform());
    const DRect box = m.inverted()
                          .mapRect({double(clip.x0), double(clip.y0), double(clip.x1), double(clip.y1)})
                          .intersected(imageRect);
    if (box.isEmpty())
        return false;
    if (look.style == kOutline) {
        // The list is thrown away, but the call still empties the outline's pending dirty region.
        RectList scratch;
        outline.UpdateView(outward(box), m);
        outline.AddRepaint(scratch, clip);
        return false;
    }
    if (!grid.AcquireEntry(&pyramid, pyramid.channelMask(kShownChannels), viewport.MonitorProfile()))
        return false;
    const double unit[2] = {unitLength(m, 1, 0), unitLength(m, 0, 1)};
    const bool turned = std::abs(m.m12) > 1e-6 || std::abs(m.m21) > 1e-6;
    const ImageLevelChoice choice = chooseImageLevel(pyramid, std::max(unit[0], unit[1]), turned);
    const IRect pixels = levelPixels(pyramid, choice.level, box);
    if (pixels.isEmpty())
        return false;
    const double factor = std::ldexp(1.0, choice.level);
    const double scale[2] = {unit[0] * factor, unit[1] * factor};
    // One level pixel covers factor bitmap pixels along each side: at level 2 the factor is 4, so
    // a unit of 0.25 becomes a scale of 1, and the matrix must grow alike to take level pixels.
    if (choice.level > 0) {
        m.m11 *= factor, m.m12 *= factor, m.m13 *= factor;
        m.m21 *= factor, m.m22 *= factor, m.m23 *= factor;
    }
    return grid.Update(tileWindow(pixels), choice.level, scale, m, choice.minKind, choice.magKind, false) > 0;
}

void cShapeImage::Paint(FastViewport& viewport, const RectList& region)
{
    if (!visible || IsEmpty() || busy)
        return;
    if (look.style == kOutline) {
        PaintOutlineTiles(viewport, outline, region);
        return;
    }
    if (!grid.Entry().second || grid.Columns() == 0 || grid.Rows() == 0)
        return;
    const int style = look.style;
    // Styles outside 1 to 9 draw nothing; 8 was handled above.
    if (style >= 1 && style <= 9 && style != 8)
        PaintGrid(viewport, grid, ImageDrawMode(style), look.opacity, region);
}

bool cShapeImage::MonitorProfileChanged()
{
    // An outline holds no converted colours, so a new monitor profile leaves it as it is.
    if (look.style == kOutline || grid.IsMonitorIndependent())
        return false;
    grid.Recreate(nextSerial());
    return true;
}

} // namespace Vemra::GPU
