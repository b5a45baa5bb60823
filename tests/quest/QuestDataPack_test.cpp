// The game's start-up path: the quest data read from "game.pack" (the
// compiled image the data pipeline ships), its demo level built from it.

#include "core/GamePack.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

namespace {

TEST(QuestDataPack, TheShippedImageLoadsWithoutCompiling) {
    ASSERT_EQ(chdir(KW_BIN_DIR), 0);
    ASSERT_TRUE(kw::core::CGamePack::Instance().IsPackOpen("game.pack"));
    qe::CQuestData& data = qe::CQuestData::GetInstance();
    data.Load();
    EXPECT_FALSE(data.IsCompiled()) << "read from properties/quest.bindump";
    ASSERT_EQ(data.GetLevelCount(), 1);
    std::unique_ptr<qe::CQuestWorld> world(data.CreateQuestWorld("Level1", nullptr, nullptr));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetSceneCount(), 28);
    EXPECT_EQ(world->GetMainScene(), world->FindScene("Bedroom"));
    EXPECT_NE(world->FindObject("Bedroom/Roses_inv"), nullptr);
    EXPECT_NE(world->FindObject("attic/item_gem"), nullptr);
    EXPECT_FALSE(data.Dump()) << "a shipped image is not dumped again";
    data.Free();
}

}  // namespace
