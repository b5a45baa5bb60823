// The demo level's rooms put every object where its picture is drawn: the
// layout table of data/art/level1/README.md against the compiled quest data
// (an image at its rectangle's centre with its size, a click area on its
// rectangle, an inventory item's picture inside its group).

#include "../graphics/Level1Layout.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kw::test::Placed;

// Compares each row of the layout table with the object of the same name in the compiled demo
// level. SetUp compiles the quest XML and creates the world from it; the world is declared after
// the data, so it is destroyed first. The row test looks up scene and object, then takes one of
// three ways: an area is measured by its points, a group is replaced by its inner picture, and an
// image is compared directly. A second test checks the kind of the items that can be taken.
class DemoLevelLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml"));
        m_World.reset(m_Data.CreateQuestWorld("Level1", nullptr, nullptr));
        ASSERT_NE(m_World, nullptr);
    }
    qe::CQuestData m_Data;
    std::unique_ptr<qe::CQuestWorld> m_World;
};

TEST_F(DemoLevelLayout, EveryTableRowIsAnObjectAtItsPictureRectangle) {
    const std::vector<Placed> rows = kw::test::ReadLevel1Layout();
    // Without this a table that could not be read would give no rows, and the loop would pass
    // without checking anything.
    ASSERT_GT(rows.size(), 40u);
    for (const Placed& row : rows) {
        SCOPED_TRACE(row.scene + "/" + row.object);
        qe::CScene* scene = m_World->FindScene(row.scene.c_str());
        ASSERT_NE(scene, nullptr);
        // The background's row also fixes the size of its scene; it then goes on to be checked as
        // an image like the others.
        if (row.object == "background") {
            EXPECT_EQ(scene->GetSize(), kw::core::CPoint(row.w, row.h));
        }
        qe::CSceneObject* object = scene->FindObject(row.object.c_str());
        ASSERT_NE(object, nullptr);
        if (row.picture == "-") {
            ASSERT_EQ(object->GetType(), qe::kind::kArea);
            const auto& points = static_cast<qe::CAreaObject*>(object)->GetPoints();
            ASSERT_FALSE(points.empty());
            // The bounding box starts at the first point, which is why the list must not be empty.
            float left = points[0].X, right = left, top = points[0].Y, bottom = top;
            for (const auto& p : points) {
                left = std::min(left, p.X), right = std::max(right, p.X);
                top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
            }
            // Exact comparison works because min and max only pick existing coordinates and whole
            // pixel values fit a float.
            EXPECT_EQ(left, float(row.x));
            EXPECT_EQ(top, float(row.y));
            EXPECT_EQ(right, float(row.x + row.w));
            EXPECT_EQ(bottom, float(row.y + row.h));
            continue;
        }
        if (object->GetType() == qe::kind::kGroup) {
            // An item for the inventory: its picture in the scene and its
            // hidden "__inv" picture.
            auto* group = static_cast<qe::CGroupObject*>(object);
            qe::CSceneObject* inv = group->FindChild("__inv");
            ASSERT_NE(inv, nullptr);
            EXPECT_TRUE(inv->HasFlags(qe::CSceneObject::kHidden));
            // From here on the picture inside the group stands in for it, so the image checks
            // below apply to both cases.
            object = group->FindChild("object");
            ASSERT_NE(object, nullptr);
        }
        ASSERT_EQ(object->GetType(), qe::kind::kImage);
        // Images are placed by their centre, the table by its left top corner: x 10 and width 5
        // give 12.5, and dividing by 2.0f keeps the half.
        EXPECT_EQ(object->GetPos(), kw::core::CVector2(row.x + row.w / 2.0f, row.y + row.h / 2.0f));
        EXPECT_EQ(object->GetSize(), kw::core::CVector2(float(row.w), float(row.h)));
    }
}

TEST_F(DemoLevelLayout, TheItemsToTakeAreInventoryGroups) {
    for (const char* path : {"Bedroom/Roses_inv", "Bedroom_Closeup_Table/Table_Ether_Oil_inv"}) {
        qe::CSceneObject* item = m_World->FindObject(path);
        ASSERT_NE(item, nullptr) << path;
        EXPECT_EQ(item->GetType(), qe::kind::kGroup) << path;
    }
}

}  // namespace
