/*
 * Plays a queue of logo pictures one after another over black, then stops drawing. The public
 * constructor hashes the logo files to choose the leader, queues those that can be used and shows
 * the front one. Update then sets the front logo's alpha from the time since it appeared, drops it
 * when its time is up and ends the splash once the queue is empty. A press drops a logo by the
 * same path.
 */
#include "game/menus/Branch.h"

#include <nettle/md5.h>

#include <algorithm>
#include <cstdio>

#include "core/FileHelpers.h"
#include "core/TimeManager.h"
#include "graphics/ImageDecoders.h"
#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"
#include "graphics/TextureSurface.h"

namespace game {

using kw::core::CColor;

// The digest of the demo's first logo.
const char kLeadingLogoDigest[] = "c5539abf8995cf15a63eeed49bb5351d";

namespace {

constexpr float kDesignWidth = 1024, kDesignHeight = 768;

std::string HexOf(const uint8_t* digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < MD5_DIGEST_SIZE; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

CBranch::Clock g_Clock = nullptr;

CColor White(int alpha) {
    CColor c;
    c.A = static_cast<int16_t>(alpha);
    return c;
}

}  // namespace

std::string Md5Hex(const void* data, size_t size) {
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, size, static_cast<const uint8_t*>(data));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
    return HexOf(digest);
}

std::string Md5HexOfFile(const char* path) {
    FILE* file = kw::core::OpenFileA(path, "rb");
    if (!file) return {};
    md5_ctx context;
    md5_init(&context);
    uint8_t block[1024];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) md5_update(&context, n, block);
    // fread gives 0 at the end of the file and on an error alike, so without this check a partly
    // read file would pass with a wrong digest. An empty file is no failure and gives the digest
    // of zero bytes.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {};
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
    return HexOf(digest);
}

std::string LogoPath(int number) { return "branch/logo" + std::to_string(number) + ".jpg"; }

int GetBranchNumber(const char* digest) {
    for (int number = 1; number <= kLogoCount; ++number) {
        std::string hex = Md5HexOfFile(LogoPath(number).c_str());
        if (!hex.empty() && digest && hex == digest) return number;
    }
    return -1;
}

// The leader moves to the front and the rest keep their order: 3 gives 3, 1, 2, 4, 5. With -1,
// when no file matched, the plain order stays.
std::array<int, kLogoCount> LogoOrder(int branchNumber) {
    switch (branchNumber) {
        case 2: return {2, 1, 3, 4, 5};
        case 3: return {3, 1, 2, 4, 5};
        case 4: return {4, 1, 2, 3, 5};
        default: return {1, 2, 3, 4, 5};
    }
}

int LogoAlpha(int32_t elapsed, int32_t displayTime, int32_t fadeTime) {
    // Computed in fractions, then truncated: 127 halfway through either fade.
    double alpha = 255;
    // With 4000 ms shown and a 1000 ms fade, 500 gives 127.5 and so 127, 2000 stays at 255, and
    // 3500 gives 255 - 500 * 255 / 1000, again 127. A zero fade skips the divisions; the clamp
    // catches times outside the display.
    if (fadeTime > 0) {
        if (elapsed < fadeTime)
            alpha = double(elapsed) * 255 / fadeTime;
        else if (elapsed > displayTime - fadeTime)
            alpha = 255 - (double(elapsed) - (double(displayTime) - fadeTime)) * 255 / fadeTime;
    }
    return static_cast<int>(std::clamp(alpha, 0.0, 255.0));
}

CBranch::CBranch(NoLogos)
    : CWidget(kw::core::CFixedString("branch"), 0, 0x20),
      m_Image(new kw::gui::CImageWidget(kw::graphics::CImageInstance(), kw::core::CFixedString(""), 0, 0)) {
    AddChild(m_Image);
    // Until done, Render fills the whole splash with opaque black.
    SetOpaque(true);
}

CBranch::CBranch(const char16_t*) : CBranch(NoLogos{}) {
    for (int number : LogoOrder(GetBranchNumber())) QueueLogo(LogoPath(number).c_str());
    ShowNextLogo();
}

CBranch::~CBranch() {
    // Logos never shown (a menu replaced before its splash ran) go too.
    m_Queue.clear();
    if (m_Image) m_Image->SetImage(kw::graphics::CImageInstance());
    kw::graphics::CTextureManager::Instance().RemoveUnusedSurfaces();
}

void CBranch::DropFrontLogo() {
    // The order matters: the entry goes first, ShowNextLogo then takes its picture out of the
    // widget, and the unused surfaces are collected last, when nothing here holds the old one.
    m_Queue.pop_front();
    ShowNextLogo();
    kw::graphics::CTextureManager::Instance().RemoveUnusedSurfaces();
}

void CBranch::SetClock(Clock clock) { g_Clock = clock; }

int32_t CBranch::Now() { return g_Clock ? g_Clock() : kw::core::CTimeManager::Instance().GetTime(); }

bool CBranch::QueueLogo(const char* path) {
    int32_t width = 0, height = 0;
    // The surface takes 16-bit sizes; a larger side would be cut by the casts below, 65600
    // becoming 64.
    if (!kw::misc::imagelib::ReadImageInfo(path, &width, &height) || width <= 2 || height <= 2 || width > 0xFFFF ||
        height > 0xFFFF)
        return false;
    LogoEntry entry;
    entry.surface = kw::graphics::CTextureManager::Instance().CreateSurface(static_cast<uint16_t>(width),
                                                                            static_cast<uint16_t>(height));
    if (!entry.surface) return false;
    entry.surface->SetFlags(2);
    kw::misc::imagelib::DecodedImage decoded;
    if (kw::misc::imagelib::DecodeImageFile(path, &decoded) && decoded.width == width && decoded.height == height)
        entry.surface->Upload(decoded.pixels);
    entry.displayTime = 4000;
    entry.fadeTime = 1000;
    entry.width = width;
    entry.height = height;
    entry.image = kw::graphics::CDrawableImage::FromSurface(entry.surface);
    Append(std::move(entry));
    return true;
}

void CBranch::Append(LogoEntry&& entry) {
    m_Queue.push_back(std::move(entry));
    // The instance is built on the address of the image inside the list node, so it is made after
    // the move. A std::list keeps its nodes in place while others come and go, which keeps that
    // address valid.
    LogoEntry& queued = m_Queue.back();
    queued.instance = kw::graphics::CImageInstance(&queued.image);
}

void CBranch::ShowNextLogo() {
    while (!m_Queue.empty()) {
        LogoEntry& front = m_Queue.front();
        m_Image->SetImage(front.instance);
        m_Image->SetColor(White(0));
        if (front.width > 2) break;
        m_Queue.pop_front();
    }
    // The image widget never keeps a logo that has left the queue.
    if (m_Queue.empty()) {
        m_Image->SetImage(kw::graphics::CImageInstance());
        return;
    }
    const LogoEntry& front = m_Queue.front();
    m_Image->SetSize(static_cast<float>(front.width), static_cast<float>(front.height));
    // The whole-number halving keeps the logo on whole pixels: a width of 801 gives 223 / 2 = 111.
    // A logo larger than the design size gets a negative position and overhangs both sides.
    m_Image->SetPosition(static_cast<float>(static_cast<int>(kDesignWidth - front.width) / 2),
                         static_cast<float>(static_cast<int>(kDesignHeight - front.height) / 2));
    m_StartTime = static_cast<float>(Now());
}

void CBranch::Update() {
    CWidget::Update();
    if (m_Done) return;
    if (m_Queue.empty()) {
        m_Image->SetColor(CColor::FromArgb(0));
        m_Done = true;
        SetOpaque(false);
        return;
    }
    const LogoEntry& front = m_Queue.front();
    int32_t elapsed = static_cast<int32_t>(static_cast<float>(Now()) - m_StartTime);
    // One logo at most is dropped per update, and the next starts from the current time, so a long
    // stall cannot use up several at once. After the last one, the following update ends the
    // splash.
    if (elapsed >= front.displayTime) {
        DropFrontLogo();
        return;
    }
    m_Image->SetColor(White(LogoAlpha(elapsed, front.displayTime, front.fadeTime)));
}

void CBranch::Render(kw::graphics::CRenderer& renderer) {
    if (m_Done) return;
    renderer.SetColor(CColor());
    kw::core::CVector2 size = GetSize();
    renderer.FillQuad(kw::core::CQuad(kw::core::CRectF{0, 0, size.X, size.Y}), CColor::FromArgb(0xFF000000));
    CWidget::Render(renderer);
}

bool CBranch::OnMouseDown(const kw::core::CPoint& pt, int button, int mods, bool phase) {
    if (DispatchMouseDown(pt, button, mods, phase)) return true;
    // The sign starts at -1 and flips with each press no child took, so the first acts, the second
    // does not and the third does again. With an empty queue the press ends the splash without
    // waiting for Update.
    if (m_ClickSign < 0) {
        if (m_Queue.empty()) {
            m_Image->SetColor(CColor::FromArgb(0));
            m_Done = true;
            SetOpaque(false);
        } else {
            DropFrontLogo();
        }
    }
    m_ClickSign = -m_ClickSign;
    return true;
}

void CBranch::SetParent(kw::gui::CBaseWidget* parent) {
    CWidget::SetParent(parent);
    // Being detached leaves the position and size as they were.
    if (!parent) return;
    SetPosition(0, 0);
    kw::core::CVector2 size = parent->GetSize();
    SetSize(size.X, size.Y);
}

}  // namespace game
