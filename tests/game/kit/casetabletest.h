#pragma once

#include "game/kit/protocolcase.h"
#include "game/kit/protocolshape.h"

#include "game/session/game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qentest {

// The checks of a table of server-message cases over a session fixture
// (ProtocolGameTest or one derived from it): each case is read whole by its
// one handler, and every cut of it fails on its read without a hook while
// the next message is read as usual.
template<typename Session>
class CaseTableTest : public Session
{
protected:
    using Run = typename Session::Run;

    // Versions only change offline; the connection stays.
    virtual void use(const ProtocolCase& c)
    {
        if (g_game.isOnline())
            g_game.processGameEnd();
        Session::useShape(ProtocolShape(c.clientVersion, {}));
        g_game.setProtocolVersion(c.protocol());
        for (const Kvc::GameFeature feature : c.features)
            g_game.setFeature(feature, true);
        if (!c.before.empty()) {
            this->run(c.before);
            this->hooks();
            caseLog();
        }
    }

    // The lines a case logged.
    virtual std::vector<std::string> caseLog() { return this->takeLog(); }

    // What a cut message may raise before its read fails: nothing.
    virtual void expectCutHooks(const ProtocolCase&, const std::string& raised) { EXPECT_EQ(raised, ""); }

    void expectCase(const ProtocolCase& c)
    {
        use(c);
        expectRead(c);
    }

    // The case read in the shape already in use.
    void expectRead(const ProtocolCase& c)
    {
        const Run result = this->run(c.message);
        EXPECT_EQ(result.handlerEnds, (std::vector<int>{ static_cast<int>(c.message.size()) }));
        const std::string raised = this->hooks();
        // A case given by its values names no hook or only its name.
        if (c.values.empty())
            EXPECT_EQ(raised, c.hooks);
        else if (c.hooks.empty())
            EXPECT_NE(raised, "");
        else
            EXPECT_EQ(raised.substr(0, raised.find(' ')), c.hooks);
        for (const auto& [expression, expected] : c.values)
            EXPECT_EQ(this->m_script.eval(expression), expected) << expression;
        EXPECT_EQ(caseLog(), c.log);
    }

    void expectCases(const std::vector<ProtocolCase>& cases)
    {
        for (const ProtocolCase& c : cases) {
            SCOPED_TRACE(c.name);
            expectCase(c);
        }
    }

    // Every strict prefix fails on its read: the dispatch's line (after the
    // lines the case itself logs on its way), then m_next raises m_nextHooks;
    // the whole message read after its cuts, in the same shape, reads as before
    // them.
    void expectEveryCutFails(const std::vector<ProtocolCase>& cases)
    {
        for (const ProtocolCase& c : cases) {
            SCOPED_TRACE(c.name);
            use(c);
            for (size_t length = 1; length < c.message.size(); ++length) {
                SCOPED_TRACE(length);
                this->run(c.message.substr(0, length));
                expectCutHooks(c, this->hooks());
                const std::vector<std::string> lines = caseLog();
                ASSERT_FALSE(lines.empty());
                EXPECT_LE(lines.size(), 1 + c.log.size());
                EXPECT_NE(lines.back().find("InputMessage eof reached"), std::string::npos) << lines.back();
                this->run(m_next);
                EXPECT_EQ(this->hooks(), m_nextHooks);
            }
            expectRead(c);
        }
    }

    std::string m_next;
    std::string m_nextHooks;
};

}
