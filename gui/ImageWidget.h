#pragma once
// A widget that shows one image instance inside its rectangle by a fit mode
// (0 stretch, 1 uniform, 2 natural size when it fits else uniform, 3 natural
// size centred). It takes no input: it is flagged disabled on construction.

#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CImageWidget : public CWidget {
public:
    CImageWidget(const kw::core::CFixedString& imageName, const kw::core::CFixedString& name, uint32_t layer,
                 uint32_t eventMask);
    CImageWidget(const kw::graphics::CImageInstance& image, const kw::core::CFixedString& name, uint32_t layer,
                 uint32_t eventMask);

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;

    kw::graphics::CImageInstance& GetImage() { return m_Image; }
    const kw::graphics::CImageInstance& GetImage() const { return m_Image; }
    void SetImage(const kw::graphics::CImageInstance& image);
    void SetImageByName(const kw::core::CFixedString& name);
    void SetFitMode(int mode);
    int GetFitMode() const { return m_FitMode; }

private:
    void ApplyFit();

    kw::graphics::CImageInstance m_Image;
    int m_FitMode = 0;
};

}  // namespace kw::gui
