#pragma once

#include "game/kit/casetabletest.h"
#include "game/kit/classifieditems.h"
#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "game/things/types/thingtypemanager.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

namespace qentest {

// A case table over a session that knows the two classified-item appearances,
// its first (padding) message read. Each case is followed by a prey-time
// message the client must still read whole.
class ClassifiedSessionTest : public CaseTableTest<ProtocolGameTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        ASSERT_TRUE(g_resources.addSearchPath(m_assets.str(), true));
        g_things.init();
        ASSERT_TRUE(loadClassifiedItems(m_assets.path()));
        openSession();
        m_game->receive("");
        m_next = ServerMessageBuilder().u8(0xE7).u8(1).u16(2).bytes();
        m_nextHooks = "onPreyTimeLeft 1 2";
    }
    void TearDown() override
    {
        CaseTableTest::TearDown();
        g_things.clear();
    }

    TempDir m_assets;
};

}
