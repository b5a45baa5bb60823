/*
 * Brings up the recording device, the demo pack's textures and its clips around each test, and
 * turns a single XML element into a live scene object. The working directory moves to the pack
 * before anything is loaded and is put back at the end. The declarations have to be built before
 * the texture infos are created from them. The alpha masks start out freed, which leaves hit tests
 * to the pixel copy until a test asks for the masks.
 */
#pragma once
// Scene objects made from one compiled object element, on the recording
// device with the staged demo pack (textures, clips, alpha masks).

#include "anim/clips/ClipsLoader.h"
#include "graphics/D3DDevice.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "graphics/TexturesAlpha.h"
#include "platform/RecordingRenderDevice.h"
#include "quest/QuestData.h"
#include "quest/Scene.h"
#include "QuestTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace qe::test {

class DemoPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
        device->SetLogging(false);
        kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(device));
        ASSERT_TRUE(kw::graphics::CD3DDevice::Instance().CreateOrReset(reinterpret_cast<void*>(1), 64, 64, false));
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(KW_BIN_DIR "/../pack_source"), 0);
        Textures().Clear();
        ASSERT_TRUE(m_Decls.BuildFromXml());
        Textures().CreateTextureInfo(m_Decls);
        ASSERT_TRUE(kw::misc::anim::ClipsLoader::Instance().Load());
        kw::graphics::CTexturesAlpha::Instance().Free();
    }
    void TearDown() override {
        m_Data.clear();
        kw::graphics::CTexturesAlpha::Instance().Free();
        kw::misc::anim::ClipsLoader::Instance().Clear();
        Textures().Clear();
        kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
        ASSERT_EQ(chdir(m_Old), 0);
    }
    static kw::graphics::CTextureManager& Textures() { return kw::graphics::CTextureManager::Instance(); }
    // A failed assertion here leaves just this helper, not the test that called it, though the
    // test still counts as failed.
    void UseMasks() { ASSERT_TRUE(kw::graphics::CTexturesAlpha::Instance().Load()); }

    // The object of the first (only) object element of a one-scene image.
    std::unique_ptr<qe::CSceneObject> Make(const std::string& element) {
        auto data = std::make_unique<qe::CQuestData>();
        EXPECT_TRUE(data->CompileXmlText(OneScene(element)));
        qe::CRecordRef at{data->GetImage(), data->GetSize(), 252};
        // The record reference points into the compiled image, so the data is kept until TearDown.
        // Moving the unique_ptr leaves the image where it is.
        m_Data.push_back(std::move(data));
        return std::unique_ptr<qe::CSceneObject>(m_Scene.CreateObject(at));
    }

    qe::CScene m_Scene;
    std::vector<std::unique_ptr<qe::CQuestData>> m_Data;
    kw::graphics::CTextureDeclarations m_Decls;
    char m_Old[4096];
};

}  // namespace qe::test
