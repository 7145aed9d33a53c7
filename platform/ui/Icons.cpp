// The program's icons, made from the XPM images of the resources.
#include <algorithm>
#include <map>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "Gdi.h"
#include "IconResource.h"
#include "Layer.h"
#include "ProgramResources.h"

namespace {

// Owns each loaded icon under its resource id, and an HICON is simply the address of the
// IconHandle held here. The unique_ptr keeps that address fixed while the map grows, so a handle
// stays valid until ReleaseIcons empties the map.
std::map<UINT, std::unique_ptr<layer::IconHandle>>& LoadedIcons() {
    static std::map<UINT, std::unique_ptr<layer::IconHandle>> loaded;
    return loaded;
}

}  // namespace

// Repeated calls with one id return the same handle, which the caller must not free. An unknown id
// gives nullptr and leaves no entry.
HICON LoadIcon(UINT nIDResource) {
    auto& loaded = LoadedIcons();
    auto found = loaded.find(nIDResource);
    if (found != loaded.end()) return reinterpret_cast<HICON>(found->second.get());
    const IconResource* resource = FindProgramIcon(nIDResource);
    if (resource == nullptr) return nullptr;
    auto icon = std::make_unique<layer::IconHandle>();
    icon->id = nIDResource;
    for (std::size_t i = 0; i < resource->imageCount; ++i) {
        icon->images.emplace_back(resource->images[i].xpm);
    }
    // Taken before the move, which leaves `icon` null; the object itself stays at this address.
    HICON handle = reinterpret_cast<HICON>(icon.get());
    loaded[nIDResource] = std::move(icon);
    return handle;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return std::max(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), 0);
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXDRAG:
        case SM_CYDRAG: {
            // The desktop's drag threshold, the same both ways.
            const int threshold = wxSystemSettings::GetMetric(index == SM_CXDRAG ? wxSYS_DRAG_X : wxSYS_DRAG_Y);
            // The toolkit reports -1 for a metric it does not know; that, or zero, becomes 4
            // pixels.
            return threshold > 0 ? threshold : 4;
        }
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: {
            const int thickness = wxSystemSettings::GetMetric(index == SM_CXVSCROLL ? wxSYS_VSCROLL_X : wxSYS_HSCROLL_Y);
            return thickness > 0 ? thickness : 0;
        }
        default:
            return 0;
    }
}

namespace layer {

// Every HICON given out before this call dangles afterwards; a later LoadIcon builds a new object.
void ReleaseIcons() { LoadedIcons().clear(); }

const IconHandle* FromIconHandle(HICON hIcon) { return reinterpret_cast<const IconHandle*>(hIcon); }

// The first image that fits wins, so the images must be stored from largest to smallest: with 32
// and 16 px images, a 24x24 box gets the 16 px one. An empty bitmap means a null handle or an icon
// without images.
wxBitmap IconImageToFit(HICON hIcon, int width, int height) {
    const IconHandle* icon = FromIconHandle(hIcon);
    if (icon == nullptr || icon->images.empty()) return wxBitmap();
    for (const wxBitmap& image : icon->images) {
        if (image.GetWidth() <= width && image.GetHeight() <= height) return image;
    }
    // Nothing fits, so the last image is scaled to a square: a 12x10 box gives 10x10. The lower
    // bound of 1 keeps the size valid for a zero or negative box.
    const int side = std::max(1, std::min(width, height));
    wxImage smallest = icon->images.back().ConvertToImage();
    smallest.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(smallest);
}

wxBitmapBundle IconBundleToFit(HICON hIcon, int width, int height) {
    const wxBitmap fitting = IconImageToFit(hIcon, width, height);
    if (!fitting.IsOk()) return wxBitmapBundle();
    // The icon's larger images that are an exact multiple of the fitting one (its 32 px image
    // beside the 16 px one) serve scaled screens: the toolkit picks the one for the window's
    // scale and shows it at the fitting image's logical size.
    wxVector<wxBitmap> images;
    images.push_back(fitting);
    if (const IconHandle* icon = FromIconHandle(hIcon)) {
        for (const wxBitmap& image : icon->images) {
            const int side = fitting.GetWidth();
            // Beside a 16x16 fitting image, 32x32 and 48x48 pass, while 24x24 fails because 24 %
            // 16 is 8. The strict comparison keeps the fitting image from being added twice.
            if (image.GetWidth() > side && image.GetWidth() % side == 0 &&
                image.GetHeight() == image.GetWidth() / side * fitting.GetHeight()) {
                images.push_back(image);
            }
        }
    }
    return wxBitmapBundle::FromBitmaps(images);
}

// Null handles are skipped, so either may be missing. Where both icons have an image of one size,
// the one from `second` replaces the earlier one in the bundle.
wxIconBundle IconBundleOf(HICON first, HICON second) {
    wxIconBundle bundle;
    for (HICON handle : {first, second}) {
        const IconHandle* icon = FromIconHandle(handle);
        if (icon == nullptr) continue;
        for (const wxBitmap& image : icon->images) {
            wxIcon converted;
            converted.CopyFromBitmap(image);
            bundle.AddIcon(converted);
        }
    }
    return bundle;
}

}  // namespace layer
