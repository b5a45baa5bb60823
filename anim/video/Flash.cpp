/*
 * Runs Flash movies through a platform control that paints into a device texture, and keeps a
 * sound in step with each movie. A player enters a shared live list on construction; PauseAll
 * walks that list, and the Flash module is freed when it runs empty. Loading, play, pause and stop
 * move one state between stopped, playing and paused, while Update notices a movie that has run
 * out. The sink and the site are reference-counted helpers that also count themselves on their
 * player.
 */
#include "anim/video/Flash.h"

#include "core/FileHelpers.h"
#include "graphics/TextureManager.h"
#include "sound/AudioManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace kw::graphics {

using kw::sound::CAudioManager;

namespace {

// The list is never deleted, so a player destroyed during static teardown still finds it.
std::vector<CFlash*>& LivePlayers() {
    static auto* list = new std::vector<CFlash*>();
    return *list;
}

// Decimal text to int; anything else counts as 0.
int ParseCount(const std::u16string& text) {
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F) return 0;
        narrow.push_back(char(c));
    }
    int value = 0;
    // The whole text has to be one number: "12" gives 12, while "", "12.5" and a value beyond int
    // give 0. "-3" comes through as -3, which PauseAll raises to 0.
    auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error != std::errc() || end != narrow.data() + narrow.size()) return 0;
    return value;
}

std::u16string FormatCount(int value) {
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

// --- CFlashSink ---

int CFlashSink::Connect(CFlash* player) {
    m_Owner = player;
    if (!player) return 0;
    // Counted before the control is looked at, because the destructor takes one off for an owner
    // whether or not the events were connected.
    ++player->m_Attached;
    if (!player->m_Control) return 0;
    m_Connected = player->m_Control->Connect(this);
    return m_Connected ? 1 : 0;
}

// Reaches the control through the owner, so it has to run while the owner still holds one. A
// second call does nothing.
void CFlashSink::Disconnect() {
    if (m_Connected && m_Owner && m_Owner->m_Control) m_Owner->m_Control->Disconnect();
    m_Connected = false;
}

int32_t CFlashSink::Invoke(int dispatchId, int argumentCount, const std::u16string* arguments) {
    switch (dispatchId) {
    case kReadyStateChange:
    case kOnProgress:
        return kOk;
    case kFsCommand:
        // The command and its argument are taken and ignored.
        if (argumentCount == 2 && arguments) {
            const std::u16string command = arguments[0], argument = arguments[1];
            (void)command;
            (void)argument;
        }
        return kOk;
    default:
        return kMemberNotFound;
    }
}

int CFlashSink::Release() {
    const int left = --m_RefCount;
    if (left == 0) delete this;
    return left;
}

CFlashSink::~CFlashSink() {
    if (m_Owner) --m_Owner->m_Attached;
}

// --- CControlSite ---

void CControlSite::SetOwner(CFlash* player) {
    m_Owner = player;
    if (player) ++player->m_Attached;
}

int CControlSite::Release() {
    const int left = --m_RefCount;
    if (left == 0) delete this;
    return left;
}

CControlSite::~CControlSite() {
    if (m_Owner) --m_Owner->m_Attached;
}

// --- CFlash ---

CFlash::CFlash(const char16_t* path, int width, int height, const kw::core::CFixedString& sound) {
    LivePlayers().push_back(this);
    if (!kw::platform::IsFlashModuleLoaded()) kw::platform::LoadFlashModule();
    m_Control = kw::platform::CreateFlashControl();
    m_Site = new CControlSite();
    m_Site->SetOwner(this);
    if (m_Control) {
        m_Control->SetWindowMode(u"Transparent");
        m_Control->SetScaleMode(2);
    }
    m_Sink = new CFlashSink();
    m_Sink->Connect(this);
    LoadMovie(path, width, height, sound);
}

CFlash::~CFlash() {
    DropImage();
    if (m_Sink) {
        m_Sink->Disconnect();
        m_Sink->Release();
        m_Sink = nullptr;
    }
    // The control goes after the sink has disconnected from it and before the module may be freed
    // below.
    m_Control.reset();
    if (m_Site) {
        m_Site->Release();
        m_Site = nullptr;
    }
    auto& list = LivePlayers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty() && kw::platform::IsFlashModuleLoaded()) kw::platform::FreeFlashModule();
}

// The image is dropped before the surface it was made over. The reference given back here is the
// one LoadMovie took.
void CFlash::DropImage() {
    m_Image.reset();
    if (m_Surface) {
        m_Surface->Release();
        m_Surface = nullptr;
        CTextureManager::Instance().RemoveUnusedSurfaces();
    }
}

bool CFlash::LoadMovie(const char16_t* path, int width, int height, const kw::core::CFixedString& sound) {
    if (!m_Control || !path || !*path) return false;
    const std::u16string absolute = kw::core::MakeAbsolutePath(path);
    // Play below returns at once unless the state is kStopped, so the old movie is stopped first.
    // When the control then refuses the new path, the old movie keeps its texture and size but
    // stands stopped at its start.
    Stop();
    if (!m_Control->SetMovie(absolute.c_str())) return false;
    m_Width = width;
    m_Height = height;
    m_Sound = sound;
    Play();
    DropImage();
    // CreateSurface takes 16-bit sides, and 65536 would wrap to 0. With a side outside 1 to 65535
    // the movie still plays, but there is no surface and GetTexture paints nothing.
    if (width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF) {
        m_Surface = CTextureManager::Instance().CreateSurface(uint16_t(width), uint16_t(height));
        if (m_Surface) m_Surface->AddRef();
    }
    m_Image = std::make_unique<CDrawableImage>(CDrawableImage::FromSurface(m_Surface));
    m_Control->SetObjectRects(width, height);
    return true;
}

void CFlash::ApplyVolume() {
    // A handle above 0 stands for a started sound; 0 means none was started and -1 that Play has
    // not run yet.
    if (m_SoundHandle > 0) CAudioManager::Instance().SetVolume(m_SoundHandle, m_Muted ? 0.0f : m_SoundVolume, 0, 0);
}

void CFlash::Play() {
    // Starts from kStopped only; a paused movie goes on through Resume. Pauses counted while it
    // was stopped are forgotten here.
    if (!m_Control || m_State != kStopped) return;
    m_PauseCount = 0;
    m_Control->Play();
    m_SoundHandle = m_Sound.IsEmpty() ? 0 : CAudioManager::Instance().Play(m_Sound, -2, -2, -2, -2, -2);
    // The volume is read before ApplyVolume can set it to 0, so that unmuting later has the real
    // value to restore.
    if (m_SoundHandle > 0) m_SoundVolume = CAudioManager::Instance().GetVolume(m_SoundHandle);
    ApplyVolume();
    m_State = kPlaying;
}

void CFlash::Pause() {
    if (!m_Control) return;
    // Counted in every state, also when the movie is stopped or already paused, so that each Pause
    // can be matched by a Resume.
    ++m_PauseCount;
    if (m_State != kPlaying) return;
    m_Control->StopPlay();
    if (m_SoundHandle > 0) CAudioManager::Instance().Pause(m_SoundHandle, true);
    m_State = kPaused;
}

void CFlash::Resume() {
    if (!m_Control) return;
    // After two calls of Pause the first Resume lowers the count from 2 to 1 and returns; the
    // second reaches 0 and plays on.
    if (m_PauseCount > 0) --m_PauseCount;
    if (m_PauseCount > 0) return;
    m_PauseCount = 0;
    if (m_State != kPaused) return;
    m_Control->Play();
    if (m_SoundHandle > 0) CAudioManager::Instance().Pause(m_SoundHandle, false);
    m_State = kPlaying;
}

void CFlash::Stop() {
    if (!m_Control || m_State == kStopped) return;
    m_Control->GotoFrame(0);
    m_Control->StopPlay();
    if (m_SoundHandle > 0) CAudioManager::Instance().Stop(m_SoundHandle, 0);
    m_State = kStopped;
}

void CFlash::Update() {
    // The state is tested too, since a paused movie's control has been told to stop playing and
    // must not be taken for one that ended.
    if (m_Control && m_State == kPlaying && !m_Control->IsPlaying()) Stop();
}

CDrawableImage* CFlash::GetTexture(bool redraw) {
    if (!m_Image) return nullptr;
    // When there is no device texture or the lock fails, the image is returned with whatever it
    // held before.
    if (redraw && m_Control && m_Surface) {
        if (kw::platform::IDeviceTexture* texture = m_Surface->GetTexture()) {
            kw::platform::LockedRect locked;
            if (texture->Lock(locked) == kw::platform::kDeviceOk) {
                m_Control->Draw(static_cast<uint32_t*>(locked.Bits), m_Surface->GetWidth(), m_Surface->GetHeight(),
                                int(locked.Pitch));
                texture->Unlock();
            }
        }
    }
    return m_Image.get();
}

void CFlash::PauseAll(bool pause) {
    // Walks a copy, so a change to the live list during the calls cannot invalidate the loop.
    const std::vector<CFlash*> players = LivePlayers();
    for (CFlash* player : players) {
        if (pause)
            player->Pause();
        else
            player->Resume();
        // The movie's count never goes below 0, whatever it held.
        const int held = std::max(ParseCount(player->GetVariable(u"pause_count")), 0);
        // With "2" in the movie, a pause writes "3" and a resume "1"; unreadable text counts as 0,
        // so a pause writes "1". INT_MAX stays as it is instead of overflowing. This count lives
        // in the movie, apart from m_PauseCount, which Play clears.
        const int count = pause ? (held < INT_MAX ? held + 1 : held) : std::max(held - 1, 0);
        player->SetVariable(u"pause_count", FormatCount(count).c_str());
    }
}

void CFlash::SetMuted(bool muted) {
    m_Muted = muted;
    ApplyVolume();
}

void CFlash::SetQuality(int quality) {
    if (!m_Control) return;
    static const char16_t* const kNames[] = {u"Low", u"Medium", u"High"};
    if (quality >= 0 && quality <= 2) m_Control->SetQuality(kNames[quality]);
}

int CFlash::GetTotalFrames() { return m_Control ? m_Control->GetTotalFrames() : -1; }

int CFlash::GetCurrentFrame() { return m_Control ? m_Control->GetCurrentFrame() : -1; }

double CFlash::GetFlashVersion() {
    // A temporary control answers, so no player is needed. The number is in 65536ths: 655360 gives
    // 10.0.
    auto control = kw::platform::CreateFlashControl();
    return control ? control->GetFlashVersion() / 65536.0 : 0.0;
}

void CFlash::SetVariable(const char16_t* name, const char16_t* value) {
    if (m_Control && name && value) m_Control->SetVariable(name, value);
}

std::u16string CFlash::GetVariable(const char16_t* name) {
    return m_Control && name ? m_Control->GetVariable(name) : std::u16string();
}

int CFlash::GetLivePlayerCount() { return int(LivePlayers().size()); }

}  // namespace kw::graphics
