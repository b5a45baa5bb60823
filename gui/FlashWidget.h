#pragma once
// Shows a Flash movie stretched over the widget. Without a Flash player on
// the machine, or before a movie is loaded, it shows nothing.

#include "anim/video/Flash.h"
#include "gui/Widget.h"

namespace kw::gui {

class CFlashWidget : public CWidget {
public:
    CFlashWidget(const std::u16string& path, int width, int height, const kw::core::CFixedString& sound,
                 const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CFlashWidget() override;

    void Render(CRenderer& renderer) override;
    void Update() override;
    virtual bool LoadMovie(const std::u16string& path, int width, int height, const kw::core::CFixedString& sound);

    kw::graphics::CFlash& GetFlash() { return m_Flash; }

private:
    kw::graphics::CFlash m_Flash;
};

}  // namespace kw::gui
