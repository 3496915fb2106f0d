#include "hostlua.h"
#include "script/dialect/translate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using dialect::Translation;

namespace {

// Random plain chunks of the host's whole grammar, tokens kept apart by
// blanks, comments and all four line ends.
class ChunkGenerator
{
public:
    explicit ChunkGenerator(unsigned seed) : m_random(seed) {}

    std::vector<std::string> chunk()
    {
        m_tokens.clear();
        m_depth = 0;
        const int n = pick(1, 8);
        for (int i = 0; i < n; ++i)
            statement(true);
        if (pick(0, 3) == 0)
            emit("return"), expressionList();
        return m_tokens;
    }

    std::string join(const std::vector<std::string>& tokens)
    {
        static const char* const gaps[] = { " ", "  ", "\n", "\r", "\r\n", "\n\r", "\t", " -- note\n", " --[[ c\n]] ",
                                            " --[==[ ]] ]==] " };
        std::string out;
        for (size_t i = 0; i < tokens.size(); ++i) {
            out += tokens[i];
            // A line end before "(" would make the call ambiguous.
            const bool beforeParen = i + 1 < tokens.size() && tokens[i + 1] == "(";
            out += beforeParen ? gaps[0] : gaps[pick(0, 9) < 6 ? 0 : pick(0, 9)];
        }
        return out;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    void emit(const std::string& t) { m_tokens.push_back(t); }

    std::string name()
    {
        static const char* const names[] = { "a", "b", "x", "const", "continue", "goto", "_1", "self", "t", "\xC3\xA9t\xC3\xA9" };
        return names[pick(0, 9)];
    }

    void block()
    {
        ++m_depth;
        const int n = m_depth > 3 ? 0 : pick(0, 3);
        for (int i = 0; i < n; ++i)
            statement(false);
        --m_depth;
    }

    void statement(bool top)
    {
        switch (pick(0, m_depth > 3 ? 2 : 10)) {
        case 0:
            target();
            if (pick(0, 2) == 0)
                emit(","), target();
            emit("="), expressionList();
            break;
        case 1:
            emit("local"), emit(name());
            if (pick(0, 1))
                emit("="), expressionList();
            break;
        case 2:
            call();
            break;
        case 3:
            emit("if"), expression(), emit("then"), block();
            if (pick(0, 1))
                emit("elseif"), expression(), emit("then"), block();
            if (pick(0, 1))
                emit("else"), block();
            emit("end");
            break;
        case 4:
            emit("while"), expression(), emit("do"), block();
            if (pick(0, 2) == 0)
                emit("break");
            emit("end");
            break;
        case 5:
            emit("for"), emit(name()), emit("="), expression(), emit(","), expression(), emit("do"), block(), emit("end");
            break;
        case 6:
            emit("for"), emit(name()), emit(","), emit(name()), emit("in"), expressionList(), emit("do"), block(), emit("end");
            break;
        case 7:
            emit("repeat"), block(), emit("until"), expression();
            break;
        case 8:
            if (pick(0, 1)) {
                emit("function"), emit(name());
                if (pick(0, 1))
                    emit(":"), emit(name());
            } else {
                emit("local"), emit("function"), emit(name());
            }
            body();
            break;
        case 9:
            emit("do"), block(), emit("end");
            break;
        default:
            if (top)
                emit("::"), emit("lbl" + std::to_string(m_tokens.size())), emit("::");
            else
                emit("do"), emit("end");
            break;
        }
        if (pick(0, 4) == 0)
            emit(";");
    }

    void body()
    {
        emit("(");
        const int params = pick(0, 2);
        for (int i = 0; i < params; ++i) {
            if (i)
                emit(",");
            emit(name());
        }
        emit(")");
        block();
        emit("end");
    }

    void target()
    {
        emit(name());
        if (pick(0, 2) == 0)
            emit("."), emit(name());
        else if (pick(0, 3) == 0)
            emit("["), expression(), emit("]");
    }

    void call()
    {
        emit(name());
        if (pick(0, 1))
            emit(":"), emit(name());
        switch (pick(0, 2)) {
        case 0: emit("("), pick(0, 1) ? expressionList() : void(), emit(")"); break;
        case 1: emit("\"s\""); break;
        default: table(); break;
        }
    }

    void table()
    {
        emit("{");
        const int n = pick(0, 3);
        for (int i = 0; i < n; ++i) {
            if (i)
                emit(pick(0, 1) ? "," : ";");
            switch (pick(0, 2)) {
            case 0: emit(name()), emit("="); break;
            case 1: emit("["), expression(), emit("]"), emit("="); break;
            default: break;
            }
            expression();
        }
        emit("}");
    }

    void expressionList()
    {
        expression();
        if (pick(0, 2) == 0)
            emit(","), expression();
    }

    void expression()
    {
        static const char* const unary[] = { "not", "-", "#" };
        static const char* const binary[] = { "+", "-", "*", "/", "%", "^", "..", "==", "~=", "<", "<=", ">", ">=", "and", "or" };
        if (pick(0, 5) == 0)
            emit(unary[pick(0, 2)]);
        simple();
        if (m_depth < 4 && pick(0, 2) == 0) {
            emit(binary[pick(0, 14)]);
            ++m_depth;
            expression();
            --m_depth;
        }
    }

    void simple()
    {
        static const char* const atoms[] = {
            "nil", "true", "false", "1", "0x1F", "3.25", ".5", "1e-3", "0x1p4", "5LL", "0xFFULL", "2i",
            "'a\\tb'", "\"\\65\\x41\\u{48}\"", "[[long\nstring]]", "[==[ ]] ]==]", "'\\z\n   x'", "...",
        };
        switch (m_depth > 3 ? 0 : pick(0, 6)) {
        case 0:
        case 1: {
            const std::string atom = atoms[pick(0, 17)];
            emit(atom == "..." ? "1" : atom);
            break;
        }
        case 2: target(); break;
        case 3: emit("("), expression(), emit(")"); break;
        case 4: table(); break;
        case 5: emit("function"), body(); break;
        default: call(); break;
        }
    }

    std::mt19937 m_random;
    std::vector<std::string> m_tokens;
    int m_depth = 0;
};

TEST(DialectIdentity, EveryLuaFileOfTheRepositoryTranslatesToItself)
{
    const std::filesystem::path root = std::filesystem::path(QEN_TEST_DATA_DIR).parent_path().parent_path();
    HostLua host;
    int files = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        if (it->is_directory() && (leaf.starts_with("build") || leaf.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().extension() != ".lua")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string code = text.str();
        const std::string chunkName = "@" + it->path().string();
        const std::string hostError = host.loadError(code, chunkName.c_str());
        const Translation t = dialect::translate(code, chunkName);
        if (hostError.empty())
            EXPECT_EQ(t.status, Translation::Status::Unchanged) << it->path() << ": " << t.error;
        else
            EXPECT_EQ(t.error, hostError) << it->path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

// The host and the front end agree on every generated chunk and on every
// chunk with one token dropped or doubled: what the host compiles is left
// byte for byte, what it refuses fails with its message.
TEST(DialectIdentity, GeneratedChunksTranslateToThemselves)
{
    HostLua host;
    ChunkGenerator generator(154);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> tokens = generator.chunk();
        if (round % 2 == 1 && tokens.size() > 1) {
            // Broken chunks keep to the host's grammar: no words or empty
            // statements that the dialect would read as its own statements.
            for (std::string& t : tokens)
                if (t == "const" || t == "continue" || t == ";")
                    t = t == ";" ? "do end" : "k";
            const size_t at = static_cast<size_t>(generator.pick(0, static_cast<int>(tokens.size()) - 1));
            if (generator.pick(0, 1))
                tokens.erase(tokens.begin() + static_cast<long>(at));
            else
                tokens.insert(tokens.begin() + static_cast<long>(at), tokens[at]);
        }
        const std::string code = generator.join(tokens);
        const std::string hostError = host.loadError(code, "=gen");
        if (round % 2 == 0) {
            ASSERT_EQ(hostError, "") << code;
        }
        const Translation t = dialect::translate(code, "=gen");
        if (hostError.empty()) {
            ASSERT_EQ(t.status, Translation::Status::Unchanged) << code << "\n" << t.error;
        } else {
            ASSERT_EQ(t.status, Translation::Status::Failed) << code;
            ASSERT_EQ(t.error, hostError) << code;
        }
    }
}

}
