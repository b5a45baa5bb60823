/*
 * Plays a cut-scene as a list of videos, each with its own sound and subtitles. Start mutes the
 * music, fills the entries from the document and calls NextVideo; from then on the end of a video
 * or a click on the skip label calls it again. When it returns false the caller must call Stop,
 * which brings the music back and empties the list. The range of m_Current against m_Count is the
 * only playing state, and input, update and drawing all depend on it.
 */
#include "game/window/CutscenePlayer.h"

#include "anim/video/WebmVideo.h"
#include "core/Log.h"
#include "core/StringTable.h"
#include "core/TimeManager.h"
#include "game/menus/ProfileManager.h"
#include "game/window/SoundCalls.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "gui/CursorManager.h"

namespace game {

namespace {

constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;
const char* const kFontName = "font_16_edit_list";

class CWebMCutsceneVideo : public CCutsceneVideo {
public:
    bool Load(const char* path) override { return m_Video.Load(path); }
    void Close() override { m_Video.Close(); }
    void Update() override { m_Video.Update(); }
    uint32_t GetPosition() override { return m_Video.GetPosition(); }
    uint32_t GetDuration() override { return m_Video.GetDuration(); }
    void Draw(kw::graphics::CRenderer& renderer, const kw::core::CRectF& rect) override {
        m_Video.Draw(renderer, rect.X, rect.Y, rect.Width, rect.Height, kw::core::CColor::FromArgb(0xFFFFFFFFu));
    }

private:
    kw::graphics::CWebMOpaqueVideo m_Video;
};

// The player keeps a reference to its host, so the default one is a static that outlives the call.
CCutsceneHost& DefaultHost() {
    static CCutsceneHost host;
    return host;
}

}  // namespace

std::unique_ptr<CCutsceneVideo> CreateWebMCutsceneVideo() { return std::make_unique<CWebMCutsceneVideo>(); }

unsigned CCutsceneHost::GetMusicVolume() const {
    const CProfileManager* profiles = CProfileManager::GetInstance();
    // Without a profile manager the music comes back at full volume.
    return profiles ? profiles->GetMusicVolume() : 100;
}

CCutscenePlayer::CCutscenePlayer() : CCutscenePlayer(DefaultHost(), CAudioManagerCalls::Instance(), CreateWebMCutsceneVideo()) {}

CCutscenePlayer::CCutscenePlayer(CCutsceneHost& host, CSoundCalls& audio, std::unique_ptr<CCutsceneVideo> video,
                                 const char* document)
    : m_Host(host), m_Audio(audio), m_Video(std::move(video)) {
    m_SkipText = kw::core::StringTable::Instance().Get(kSkipTextId);
    m_Font = kw::core::CFontManager::Instance().FindFont(kFontName);
    if (!m_Font) kw::core::ShowMessageBoxF("Error", "Font '%s' is nott found.", kFontName);
    m_Document.LoadXml(document);
    if (m_Font) {
        const int w = m_Font->GetTextWidth(m_SkipText);
        const int h = m_Font->GetPixHeight();
        // The label ends 30 pixels short of the right edge: a text 200 wide and 20 high gives x
        // 794 and y 35. Without a font the rectangle stays as constructed and Draw leaves the
        // label out.
        m_SkipRect = kw::core::CRect(kDesignWidth - w - 30, h + 15, w, h);
    }
}

CCutscenePlayer::~CCutscenePlayer() { Stop(); }

void CCutscenePlayer::Start(const char* id) {
    // Stop turns the music up again, so it must come before the mute below. It also resets m_Count
    // to 0, where the entries start.
    if (IsPlaying()) Stop();
    m_Audio.SetGroupVolume("music", 0.0f);
    m_Host.ClearSayBubble();
    const char* name = id ? id : "";
    const kw::core::CSettingsGroup* root = m_Document.GetFirstChildOrEmpty();
    const kw::core::CSettingsGroup* cutscene =
        root->FindChildByAttribute(kw::core::CFixedString("cutscene"), kw::core::CFixedString("id"), name);
    if (!cutscene) {
        kw::core::ShowMessageBoxF("Error", "Can't find '%s' cutscene in properties/cutscenes.xml.", name);
        // The music is already muted here, and Stop restores it.
        Stop();
        return;
    }
    const kw::core::InternedName video("video");
    for (const kw::core::CSettingsGroupPtr& child : cutscene->GetChildren()) {
        if (child->GetName() != video) continue;
        // The first seven videos still play; the rest are left out after the message.
        if (m_Count == kMaxVideos) {
            kw::core::ShowMessageBoxF(
                "Error", "Cutscene '%s' contains more than %d video definitions. See properties\\cutscenes.xml.", name,
                kMaxVideos);
            break;
        }
        Entry& entry = m_Entries[size_t(m_Count++)];
        // Entries hold pointers, not copies, so the attribute text has to stay alive while the
        // sequence runs.
        entry.path = child->GetAttribute(kw::core::CFixedString("path")).c_str();
        entry.sound = child->GetAttribute(kw::core::CFixedString("sound")).c_str();
        entry.subtitles = child->GetAttribute(kw::core::CFixedString("subtitles")).c_str();
        entry.skippable = child->GetBool(kw::core::CFixedString("enable_skip"));
    }
    if (m_Count == 0)
        kw::core::ShowMessageBoxF("Error",
                                  "Cutscene '%s' contains no video definitions. See properties\\cutscenes.xml.", name);
    // At -1 nothing counts as playing, so NextVideo closes nothing and moves on to entry 0. With
    // no entries, or none that loads, it returns false and Stop restores the music.
    m_Current = -1;
    if (!NextVideo()) Stop();
    m_Hover = false;
}

bool CCutscenePlayer::NextVideo() {
    if (IsPlaying()) {
        m_Video->Close();
        if (m_Sound != 0) m_Audio.Stop(m_Sound, 0);
    }
    // A video that cannot be loaded is left out: it would otherwise hold
    // the cut-scene (and everything waiting for it) by a duration it lacks.
    for (;;) {
        ++m_Current;
        if (m_Current >= m_Count) return false;
        const Entry& entry = m_Entries[size_t(m_Current)];
        kw::core::CTimeManager& time = kw::core::CTimeManager::Instance();
        // Time is paused around the load so that a slow file does not count as elapsed game time.
        time.SetPaused(true);
        const bool loaded = m_Video->Load(entry.path);
        time.SetPaused(false);
        if (loaded) break;
        m_Video->Close();
        kw::core::ShowMessageBoxF("Error", "Can't load video '%s'.", entry.path);
    }
    const Entry& entry = m_Entries[size_t(m_Current)];
    m_Sound = m_Audio.Play(entry.sound, -2.0f, -2.0f, -2, -2, -2.0f);
    m_Subtitles.Load(entry.subtitles, true);
    m_Subtitles.SetPosition(kw::core::CVector2(kDesignWidth / 2, kDesignHeight / 2));
    m_SubtitlesTime = 0;
    return true;
}

void CCutscenePlayer::Update() {
    if (!IsPlaying()) return;
    m_Video->Update();
    const uint32_t t = m_Video->GetPosition();
    m_SubtitlesTime = int32_t(t);
    // The subtitles are set to the video's position instead of being advanced by frame time, so
    // they cannot drift away from the picture.
    m_Subtitles.SeekTo(m_SubtitlesTime);
    if (t >= m_Video->GetDuration() && !NextVideo()) Stop();
}

void CCutscenePlayer::Stop() {
    // The volume is read from the host each time, not remembered from Start, so a change made
    // during the cut-scene takes effect. This runs even when nothing plays, as the failure paths
    // of Start need.
    m_Audio.SetGroupVolume("music", float(m_Host.GetMusicVolume()));
    // After NextVideo has returned false this is skipped, since the last video and its sound were
    // closed there.
    if (IsPlaying()) {
        m_Video->Close();
        if (m_Sound != 0) {
            m_Audio.Stop(m_Sound, 0);
            m_Sound = 0;
        }
    }
    m_Subtitles.Clear();
    m_Count = 0;
    m_Current = -1;
}

void CCutscenePlayer::Draw(kw::graphics::CRenderer& renderer) {
    if (!IsPlaying()) return;
    m_Video->Draw(renderer, kw::core::CRectF(0, 0, kDesignWidth, kDesignHeight));
    m_Subtitles.Draw(renderer);
    if (IsSkipShown() && m_Font) {
        const kw::core::CColor color = kw::core::CColor::FromArgb(m_Hover ? kHighlightColor : 0xFFFFFFFFu);
        const kw::core::CColor none = kw::core::CColor::FromArgb(0);
        renderer.DrawTextRaw(m_Font, m_SkipText.c_str(), m_SkipRect, 0x1000, 0, &color, &none, &none, &none, -1, -1);
    }
}

bool CCutscenePlayer::OnClick(kw::core::CPoint point) {
    if (!IsPlaying()) return false;
    // A skip moves on by one video, not past the whole cut-scene. Clicks elsewhere are still
    // taken, so they do not reach the game below.
    if (OverSkip(point) && !NextVideo()) Stop();
    return true;
}

bool CCutscenePlayer::OnMouseMove(kw::core::CPoint point) {
    if (!IsPlaying()) return false;
    m_Hover = OverSkip(point);
    kw::gui::CCursorManager::Instance().SetCursor(m_Hover ? kw::gui::CCursorManager::kHand
                                                          : kw::gui::CCursorManager::kPointer);
    return true;
}

}  // namespace game
