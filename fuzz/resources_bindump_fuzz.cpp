// The compiled texture declarations reader on arbitrary bytes; an accepted
// block is walked through every accessor, written back, and made into the
// texture manager's images, which are copied and then all dropped again.
#include "core/Log.h"
#include "graphics/ImageDeclaration.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kw::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTextureDeclarations decls;
    if (!decls.LoadFromMemory(data, size)) return 0;
    for (uint32_t i = 0; i < decls.GetImageCount(); ++i) {
        const ImageIndexEntry& e = decls.GetImageIndex()[i];
        decls.FindImage(e.name);
        const ImageDeclaration* d = decls.GetDeclaration(&e);
        if (!d) continue;
        decls.GetSurfaceAt(d->surfaceOffset);
        decls.GetGroupAt(d->groupOffset);
        for (int t : {-1, 0, 50, 100000}) GetFrameAtTime(*d, t);
        for (uint16_t k = 0; k < d->partCount; ++k) (void)d->GetParts()[k].U1;
        (void)d->name.c_str()[d->name.GetLength()];
    }
    for (uint32_t i = 0; i < decls.GetGroupCount(); ++i) decls.GetGroupAt(decls.GetGroups()[i].parentOffset);
    std::string out;
    decls.SerializeBindump(out);
    CTextureManager& manager = CTextureManager::Instance();
    manager.CreateTextureInfo(decls);
    {
        std::vector<CDrawableImage> copies;
        for (int i = 0; i < manager.GetImageCount(); ++i) copies.push_back(*manager.GetImageAt(i));
    }
    manager.Clear();
    return 0;
}
