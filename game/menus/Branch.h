#pragma once
// The logo splash: up to five logos, each faded in and out on black over
// the main menu; a press skips one logo. The digest of each logo file only
// decides which logo comes first.

#include <array>
#include <cstdint>
#include <list>
#include <string>

#include "graphics/DrawableImage.h"
#include "graphics/ImageInstance.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace game {

// MD5 of bytes or of a whole file as 32 lowercase hex digits; a file that
// cannot be read gives "".
std::string Md5Hex(const void* data, size_t size);
std::string Md5HexOfFile(const char* path);

// The digest of the logo that leads.
extern const char kLeadingLogoDigest[];
constexpr int kLogoCount = 5;
// "branch/logo1.jpg" ... "branch/logo5.jpg".
std::string LogoPath(int number);

// The number (1..5) of the first logo file whose digest is the given one,
// -1 when none is.
int GetBranchNumber(const char* digest = kLeadingLogoDigest);
// The logo numbers in showing order for a GetBranchNumber result.
std::array<int, kLogoCount> LogoOrder(int branchNumber);
// The logo's alpha at elapsed ms: fading in, held, fading out.
int LogoAlpha(int32_t elapsed, int32_t displayTime, int32_t fadeTime);

struct LogoEntry {
    int32_t displayTime = 1000;
    int32_t fadeTime = 200;
    kw::graphics::CTextureSurface* surface = nullptr;
    kw::graphics::CDrawableImage image;
    kw::graphics::CImageInstance instance;
    int width = 0;
    int height = 0;
};

class CBranch : public kw::gui::CWidget {
public:
    explicit CBranch(const char16_t* unused = nullptr);
    ~CBranch() override;

    bool IsDone() const { return m_Done; }

    bool OnMouseMove(const kw::core::CPoint&, int, bool) override { return true; }
    bool OnMouseUp(const kw::core::CPoint&, int, int, bool) override { return true; }
    bool OnMouseDoubleClick(const kw::core::CPoint&, int, bool) override { return true; }
    bool OnMouseDown(const kw::core::CPoint& pt, int button, int mods, bool phase) override;
    void Render(kw::graphics::CRenderer& renderer) override;
    void Update() override;
    void SetParent(kw::gui::CBaseWidget* parent) override;

    // Tests: the game time source (default: the time manager's game time).
    using Clock = int32_t (*)();
    static void SetClock(Clock clock);

    kw::gui::CImageWidget& GetImageChild() { return *m_Image; }
    size_t GetQueuedCount() const { return m_Queue.size(); }

protected:
    struct NoLogos {};
    explicit CBranch(NoLogos);
    // The picture's size, a surface with its pixels, display 4000 and fade
    // 1000 ms; false (nothing queued) when the picture is unusable.
    bool QueueLogo(const char* path);
    // The queued entry's instance draws the entry's own image.
    void Append(LogoEntry&& entry);
    void ShowNextLogo();

private:
    // The shown logo leaves the queue; its surface and texture go with it.
    void DropFrontLogo();
    static int32_t Now();

    std::list<LogoEntry> m_Queue;
    boost::intrusive_ptr<kw::gui::CImageWidget> m_Image;
    float m_StartTime = 0;
    bool m_Done = false;
    int32_t m_ClickSign = -1;
};

}  // namespace game
