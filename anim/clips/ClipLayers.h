/*
 * Declares four CClipObject subclasses that a clip can drive through one interface. Load takes a
 * layer's state from a ClipElement, then the base's evaluation calls the virtual setters for
 * position, quad, angle, color, flip and control flags, and the getters hand the same state back
 * for CaptureKeypoint. The image and text layers keep their geometry in a LayerPlacement, the clip
 * layer passes its state on to a nested CClip, and the particle layer keeps its own fields beside
 * a particle system.
 */
#pragma once
// The drawn layer kinds of a clip: images, nested clips, particle effects
// and texts. Each stores the state that the base's keypoint evaluation sets
// and draws it through the renderer.

#include "anim/clips/Clip.h"
#include "anim/particles/ParticleSystem.h"

#include <string>

namespace kw::graphics {
class CDrawableImage;
class CFont;
}  // namespace kw::graphics

namespace kw::misc::anim {

// The position, quad and angle getters and GetPlacement all read m_Placement, so they cannot
// disagree. A new geometry setter has to write there too.
class CImageObject : public CClipObject {
public:
    static const char* const TypeName;

    explicit CImageObject(const char* imageName = "");
    // Copies the image pointer, not the image, so a layer and its clones share one image. The base
    // part goes through CClipObject's own copy constructor, which gives the copy separate storage
    // for edited keypoints.
    CImageObject(const CImageObject&) = default;

    void Draw(kw::graphics::CRenderer& renderer) override;
    void Update() override;
    const CFixedString& GetResourceName() const override;
    CVector2 GetPosition() const override { return m_Placement.position; }
    void SetQuad(const CQuad& quad) override;
    CQuad GetQuad() const override { return m_Placement.quad; }
    void ResetQuad() override;
    void SetAngle(float radians) override;
    float GetAngle() const override { return m_Placement.angle; }
    void SetColor(const CColor& color) override { m_Color = color; }
    CColor GetColor() const override { return m_Color; }
    void SetAdditive(bool additive) override { m_Additive = additive; }
    bool IsAdditive() const override { return m_Additive; }
    int32_t GetFlip() const override { return m_Flip; }
    void SetFlip(int32_t bits) override;
    // Control flags do nothing on an image: what evaluation sends is dropped, and CaptureKeypoint
    // records 0.
    int32_t GetControlFlags() const override { return 0; }
    void SetControlFlags(int32_t) override {}
    LayerPlacement GetPlacement() const override { return m_Placement; }
    void Load(const ClipElement* element, const LoadPathHelper* paths) override;
    const char* GetTypeName() const override { return TypeName; }
    // The caller owns the returned object. A subclass that does not override this would be cloned
    // as a plain CImageObject and lose its own part.
    CClipObject* Clone() const override { return new CImageObject(*this); }
    void Play() override;
    void SetPosition(const CVector2& point) override;

    kw::graphics::CDrawableImage* GetImage() const { return m_Image; }
    // The placed corners as last drawn, mirrors applied.
    const CQuad& GetDrawnQuad();
    int32_t GetFrameTime() const { return m_FrameTime; }

private:
    // A raw pointer that may be null; the class declares no destructor and does not delete the
    // image.
    kw::graphics::CDrawableImage* m_Image = nullptr;
    LayerPlacement m_Placement;
    CColor m_Color;
    int32_t m_FrameTime = 0;
    CQuad m_DrawnQuad;
    // Eight bits wide although SetFlip takes 32, so GetFlip can report only 0 to 255.
    uint8_t m_Flip = 0;
    bool m_Additive = false;
    bool m_Dirty = false;
};

// Position, angle, color, additive and flip live in the nested clip, not in this layer. Code that
// changes them through GetClip() therefore also changes what the layer reports, and the next
// applied keypoint overwrites all of these except additive, which evaluation does not touch.
class CClipViewObject : public CClipObject {
public:
    static const char* const TypeName;

    CClipViewObject() = default;
    explicit CClipViewObject(const CFixedString& clipName);
    CClipViewObject(const CClipViewObject&) = default;

    void Draw(kw::graphics::CRenderer& renderer) override;
    void Update() override { m_Clip.Update(); }
    const CFixedString& GetResourceName() const override { return m_ClipName; }
    CVector2 GetPosition() const override { return m_Clip.GetPosition(); }
    void SetQuad(const CQuad& quad) override;
    CQuad GetQuad() const override;
    void ResetQuad() override;
    void SetAngle(float radians) override { m_Clip.SetAngle(radians); }
    float GetAngle() const override { return m_Clip.GetAngle(); }
    void SetColor(const CColor& color) override { m_Clip.SetColor(color); }
    CColor GetColor() const override { return m_Clip.GetColor(); }
    void SetAdditive(bool additive) override { m_Clip.SetAdditive(additive); }
    bool IsAdditive() const override { return m_Clip.IsAdditive(); }
    // The flip bits are the nested clip's flag word. The casts keep the bit pattern, so a flag of
    // 0x80000000 leaves here as a negative number and comes back unchanged through SetFlip.
    int32_t GetFlip() const override { return int32_t(m_Clip.GetFlags()); }
    void SetFlip(int32_t bits) override { m_Clip.SetFlags(uint32_t(bits)); }
    void AddFlip(int32_t bits) override { m_Clip.AddFlags(uint32_t(bits)); }
    void RemoveFlip(int32_t bits) override { m_Clip.RemoveFlags(uint32_t(bits)); }
    int32_t GetControlFlags() const override { return 0; }
    void SetControlFlags(int32_t) override {}
    void ReloadResources() override { m_Clip.ReloadResources(); }
    void Load(const ClipElement* element, const LoadPathHelper* paths) override;
    const char* GetTypeName() const override { return TypeName; }
    // The nested clip is held by value, so the clone gets its own one through CClip's copy
    // constructor.
    CClipObject* Clone() const override { return new CClipViewObject(*this); }
    // Muting, jumps and play state are overridden because the base versions touch only this
    // layer's own timer and sounds and know nothing of the nested clip.
    void SetMuted(bool muted) override;
    void StopSounds() override;
    void JumpTo(int32_t ms, bool evaluate, const ClipTransform& transform) override;
    void SeekTo(int32_t ms, bool evaluate, const ClipTransform& transform) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SetPosition(const CVector2& point) override { m_Clip.SetPosition(point); }

    void SetClip(const CFixedString& name);
    CClip& GetClip() { return m_Clip; }
    const CClip& GetClip() const { return m_Clip; }

private:
    CFixedString m_ClipName;
    CClip m_Clip;
};

// GetPlacement is not overridden here, so the base puts it together from GetPosition, GetQuad and
// GetAngle on each call.
class CParticleObject : public CClipObject {
public:
    static const char* const TypeName;

    explicit CParticleObject(const char* declaration = "");
    CParticleObject(const CParticleObject&) = default;

    void Draw(kw::graphics::CRenderer& renderer) override;
    void Update() override { m_System.Update(); }
    // The name is not stored in the layer but read from the system's current declaration, so the
    // returned reference belongs to m_System.
    const CFixedString& GetResourceName() const override { return m_System.GetDeclaration().id; }
    CVector2 GetPosition() const override { return m_Position; }
    void SetQuad(const CQuad& quad) override;
    CQuad GetQuad() const override;
    void ResetQuad() override;
    void SetAngle(float radians) override;
    float GetAngle() const override { return m_Angle; }
    void SetColor(const CColor& color) override { m_Color = color; }
    CColor GetColor() const override { return m_Color; }
    void SetAdditive(bool additive) override;
    // The additive state is one flag bit of the system; a nonzero result of the mask becomes true.
    bool IsAdditive() const override { return m_System.GetFlags() & kParticleAdditive; }
    int32_t GetFlip() const override { return m_Flip; }
    void SetFlip(int32_t bits) override { m_Flip = bits; }
    // This is the one layer here that keeps control flags. Evaluation sends a keypoint's flags at
    // the keypoint itself and 0 for interpolated states between two keypoints, so a bit may be set
    // for a single evaluation only.
    int32_t GetControlFlags() const override { return m_ControlFlags; }
    void SetControlFlags(int32_t bits) override;
    void ReloadResources() override;
    void Load(const ClipElement* element, const LoadPathHelper* paths) override;
    const char* GetTypeName() const override { return TypeName; }
    CClipObject* Clone() const override { return new CParticleObject(*this); }
    void Play() override;
    void SetPosition(const CVector2& point) override;

    void SetDeclaration(const CFixedString& name);
    void SetFixedEmission(bool fixed);
    bool IsFixedEmission() const { return m_FixedEmission; }
    void SetScaleWithLayer(bool scale);
    bool IsScaleWithLayer() const { return m_ScaleWithLayer; }
    void SetAdvanceTime(int32_t ms) {
        // Clamps to 0..kMaxParticleAdvance: -5 is stored as 0, and anything above the limit as the
        // limit. The value is only stored; the system is not advanced here.
        m_AdvanceTime = ms < 0 ? 0 : ms > kMaxParticleAdvance ? kMaxParticleAdvance : ms;
    }
    int32_t GetAdvanceTime() const { return m_AdvanceTime; }
    CParticleSystem& GetSystem() { return m_System; }
    const CParticleSystem& GetSystem() const { return m_System; }
    void SetSystem(const CParticleSystem& system);
    CVector2 GetScale() const { return m_Scale; }

private:
    CVector2 SizeForScale() const;

    CParticleSystem m_System;
    float m_Angle = 0.0f;
    CColor m_Color;
    int32_t m_AdvanceTime = 0;
    CVector2 m_Scale{1, 1};
    CVector2 m_BaseEmitterSize;
    float m_BaseEmission = 0.0f;
    int32_t m_Flip = 0;
    int32_t m_ControlFlags = 0;
    CVector2 m_Position;
    bool m_ScaleWithLayer = false;
    bool m_FixedEmission = false;
};

// The setters written inline here only store their value and do not call Layout, so changing the
// font, insets or flags does not by itself redo the layout.
class CTextObject : public CClipObject {
public:
    static const char* const TypeName;
    static constexpr uint32_t kDefaultFlags = 0x1492;

    CTextObject() = default;
    CTextObject(const CTextObject&) = default;

    void Draw(kw::graphics::CRenderer& renderer) override;
    CVector2 GetPosition() const override { return m_Placement.position; }
    // Replaces the quad alone; m_Bounds and m_Insets are separate fields and stay as they were.
    void SetQuad(const CQuad& quad) override { m_Placement.quad = quad; }
    CQuad GetQuad() const override { return m_Placement.quad; }
    void ResetQuad() override;
    void SetAngle(float radians) override { m_Placement.angle = radians; }
    float GetAngle() const override { return m_Placement.angle; }
    void SetColor(const CColor& color) override { m_Color = color; }
    CColor GetColor() const override { return m_Color; }
    void SetAdditive(bool additive) override { m_Additive = additive; }
    bool IsAdditive() const override { return m_Additive; }
    int32_t GetFlip() const override { return m_Flip; }
    void SetFlip(int32_t bits) override { m_Flip = bits; }
    int32_t GetControlFlags() const override { return 0; }
    void SetControlFlags(int32_t) override {}
    LayerPlacement GetPlacement() const override { return m_Placement; }
    void Load(const ClipElement* element, const LoadPathHelper* paths) override;
    const char* GetTypeName() const override { return TypeName; }
    CClipObject* Clone() const override { return new CTextObject(*this); }
    void SetPosition(const CVector2& point) override { m_Placement.position = point; }

    void SetTextId(const char* textId);
    void SetText(const std::u16string& text);
    void SetFont(kw::graphics::CFont* font) { m_Font = font; }
    void SetFontByName(const CFixedString& name);
    void SetBackgroundImage(kw::graphics::CDrawableImage* image) { m_Background = image; }
    void SetBackgroundImageByName(const CFixedString& name);
    void SetBackgroundColor(const CColor& color) { m_BackgroundColor = color; }
    void SetInsets(const CRectF& insets) { m_Insets = insets; }
    void SetTextFlags(uint32_t flags) { m_TextFlags = flags; }
    // Adding and removing work bit by bit and leave the other flags alone. From the default
    // 0x1492, adding 0x1 gives 0x1493 and removing 0x2 gives 0x1490.
    void AddTextFlags(uint32_t flags) { m_TextFlags |= flags; }
    void RemoveTextFlags(uint32_t flags) { m_TextFlags &= ~flags; }
    void SetBounds(const CRectF& bounds, bool rescale);
    void Layout();
    uint32_t GetRenderFlags() const;

    const std::u16string& GetText() const { return m_Text; }
    const std::string& GetTextId() const { return m_TextId; }
    kw::graphics::CFont* GetFont() const { return m_Font; }
    // The font's or image's name; the shared empty name without one.
    const CFixedString& GetFontName() const;
    kw::graphics::CDrawableImage* GetBackgroundImage() const { return m_Background; }
    const CFixedString& GetBackgroundImageName() const;
    const CColor& GetBackgroundColor() const { return m_BackgroundColor; }
    const CRectF& GetBounds() const { return m_Bounds; }
    const CRectF& GetInsets() const { return m_Insets; }
    uint32_t GetTextFlags() const { return m_TextFlags; }

private:
    LayerPlacement m_Placement;
    CColor m_Color;
    bool m_Additive = false;
    int32_t m_Flip = 0;
    // The font, like the background image, is a raw pointer that this class does not delete.
    // Clones share both, so they must outlive every layer that points to them.
    kw::graphics::CFont* m_Font = nullptr;
    std::string m_TextId;
    std::u16string m_Text;
    uint32_t m_TextFlags = kDefaultFlags;
    CRectF m_Bounds;
    CRectF m_Insets{5, 5, 5, 5};
    kw::graphics::CDrawableImage* m_Background = nullptr;
    CColor m_BackgroundColor;
};

}  // namespace kw::misc::anim
