#include "glfixture.h"

#include "graphics/painter/coordsbuffer.h"
#include "graphics/imagefixtures.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/textures/texturemanager.h"
#include "resources/resourcemanager.h"
#include "script/api/framework/graphicsapi.h"
#include "script/api/framework/shaderapi.h"
#include "script/luainterface.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* TexCoordFragment =
    "varying vec2 v_TexCoord;\n"
    "void main() { gl_FragColor = vec4(v_TexCoord, 0.0, 1.0); }\n";

constexpr const char* SetupFragment =
    "uniform float u_MapZoom; uniform vec2 u_WalkOffset; uniform vec2 u_MapCenterCoord; uniform vec2 u_MapGlobalCoord;\n"
    "uniform vec2 u_Offset; uniform vec2 u_Center; uniform float u_ItemId; uniform float u_OutfitId; uniform float u_MountId;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(u_MapZoom + u_ItemId + u_OutfitId + u_MountId, u_WalkOffset + u_MapCenterCoord,\n"
    "                        dot(u_MapGlobalCoord + u_Offset, u_Center));\n"
    "}\n";

// Declared, never defined: compiles and fails to link.
constexpr const char* UnlinkableFragment = "vec4 nowhere(); void main() { gl_FragColor = nowhere(); }";

}

// A real script state with the graphics functions, over a temporary
// folder mounted as the virtual file system.
class ShaderManagerTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        m_root = fs::temp_directory_path() / ("qen-shaders-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "shaders");
        write("shaders/x.frag", TexCoordFragment);
        write("shaders/y.frag", TexCoordFragment);
        write("shaders/link.frag", UnlinkableFragment);
        write("shaders/bad.frag", "void main() { nonsense }");
        for (const char* name : { "a", "b", "c", "d" }) {
            const auto png = fixtures::rgbaPng(1, 1, fixtures::solid(1, 1, 0xFF00FF00));
            write(std::string("shaders/") + name + ".png", std::string(png.begin(), png.end()));
        }
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string(), true));
        g_resources.setSourcePathHook([] { return g_lua.getCurrentSourcePath(0); });
        g_lua.init();
        script::registerGraphicsApi();
        script::registerShaderApi();
        script::registerShaderProgramApi();
        g_shaders.init();
    }

    void TearDown() override
    {
        g_shaders.terminate();
        g_scriptThread.clear();
        g_lua.terminate();
        g_resources.setSourcePathHook(nullptr);
        g_textures.clearCache();
        g_mainDispatcher.poll();
        g_resources.terminate();
        fs::remove_all(m_root);
        g_painter->refreshState();
        GlFixture::TearDown();
    }

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_root / name, std::ios::binary) << text;
    }

    // Runs the script file on a thread of its own, as the processing
    // thread runs scripts; the main thread's tasks stay queued.
    static bool runOffMain(const std::string& file)
    {
        bool ok = false;
        std::thread([&] { ok = g_lua.safeRunScript(file); }).join();
        return ok;
    }

    static bool runHere(const std::string& code)
    {
        g_lua.loadBuffer(code, "=test");
        return g_lua.safeCall(0, 0) == 0;
    }

    static std::vector<int> textureUnit(int unit)
    {
        GLint id = 0;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        glActiveTexture(GL_TEXTURE0);
        return { id };
    }

    fs::path m_root;
};

TEST_F(ShaderManagerTest, FragmentShaderRegistersAtTheNextMainPollAndPaintsTexCoords)
{
    write("shaders/make.lua", "g_shaders.createFragmentShader('s', 'x', false)\n"
                              "g_shaders.createFragmentShader('t', '/shaders/y.frag', true)\n"
                              "assert(g_shaders.getShader('s') == nil)\n");
    ASSERT_TRUE(runOffMain("/shaders/make.lua"));
    EXPECT_FALSE(g_shaders.getShader("s"));

    g_mainDispatcher.poll();
    const auto program = g_shaders.getShader("s");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->getShaderId(), 1);
    EXPECT_FALSE(program->isUsingFramebuffer());
    ASSERT_TRUE(runHere("assert(g_shaders.getShader('s'):getClassName() == 'PainterShaderProgram')"));
    const auto byExtension = g_shaders.getShader("t");
    ASSERT_TRUE(byExtension);
    EXPECT_EQ(byExtension->getShaderId(), 2);
    EXPECT_TRUE(byExtension->isUsingFramebuffer());
    EXPECT_EQ(g_shaders.getShaderById(2), byExtension);

    // Red and green follow the texture coordinate: x across 256 pixels, y
    // at the centre of row 2 of 4. The painter writes no alpha.
    const GLuint texture = makeTexture(1, 1, 0xFFFFFFFF);
    g_painter->setTexture(texture, 0);
    g_painter->setShaderProgram(program.get());
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 256, 4), Rect(0, 0, 1, 1));
    g_painter->drawCoords(coords);
    g_painter->resetShaderProgram();
    for (int x : { 0, 64, 128, 255 })
        EXPECT_TRUE(near(pixel(x, 2), { x, 159, 0 })) << "x " << x;
    glDeleteTextures(1, &texture);
}

TEST_F(ShaderManagerTest, FailuresLogAndRegisterNothing)
{
    const struct
    {
        const char* call;
        std::vector<std::string> lines;
    } cases[] = {
        { "g_shaders.createFragmentShader('m', '/shaders/missing', false)",
          { "Unable to load shader source form file '/shaders/missing.frag': ",
            "Unable to load fragment shader 'm' from source file '/shaders/missing.frag'" } },
        { "g_shaders.createFragmentShader('m', '/shaders/bad', false)",
          { "Failed to compile shader: ", "Unable to load fragment shader 'm' from source file '/shaders/bad.frag'" } },
        { "g_shaders.createFragmentShader('m', '/shaders/link', false)", { "Unable to link shader 'm' from file '/shaders/link.frag'" } },
        { "g_shaders.createFragmentShaderFromCode('m', 'void main() { nonsense }', false)",
          { "Failed to compile shader: ", "Unable to load fragment shader 'm'" } },
        { "g_shaders.createFragmentShaderFromCode('m', 'vec4 nowhere(); void main() { gl_FragColor = nowhere(); }', false)",
          { "Unable to link shader 'm'" } },
    };
    for (const auto& c : cases) {
        fixtures::LogCapture log;
        ASSERT_TRUE(runHere(c.call)) << c.call;
        // The lines in order, each error line one of them.
        std::vector<std::string> errors;
        for (const auto& line : log.lines()) {
            if (line.level == Fw::LogError)
                errors.push_back(line.text);
        }
        ASSERT_EQ(errors.size(), c.lines.size()) << c.call;
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_TRUE(errors[i].starts_with(c.lines[i])) << c.call << ": " << errors[i];
        EXPECT_FALSE(g_shaders.getShader("m")) << c.call;
    }
}

TEST_F(ShaderManagerTest, SecondProgramUnderOneNameIsDiscarded)
{
    ASSERT_TRUE(runHere("g_shaders.createShader('s', true)"));
    const auto first = g_shaders.getShader("s");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isUsingFramebuffer());

    auto second = std::make_shared<PainterShaderProgram>();
    const GLuint secondId = second->getProgramId();
    const std::weak_ptr<PainterShaderProgram> watch = second;
    EXPECT_FALSE(g_shaders.registerShader("s", std::move(second)));
    EXPECT_TRUE(watch.expired());
    g_mainDispatcher.poll();
    EXPECT_FALSE(glIsProgram(secondId));
    EXPECT_EQ(g_shaders.getShader("s"), first);
    EXPECT_EQ(g_shaders.getShaderById(first->getShaderId()), first);

    // Through the scripts as well: the first program stays.
    ASSERT_TRUE(runHere("g_shaders.createFragmentShaderFromCode('s', 'void main() { gl_FragColor = vec4(1.0); }', false)"));
    EXPECT_EQ(g_shaders.getShader("s"), first);
}

TEST_F(ShaderManagerTest, SetupsFillTheirSlotsAndLeaveTheTransformMatrix)
{
    const std::string code = std::string("g_shaders.createFragmentShaderFromCode('s', [[") + SetupFragment + "]], false)\n";
    ASSERT_TRUE(runHere(code + "g_shaders.setupMapShader('s') g_shaders.setupTextShader('s') g_shaders.setupItemShader('s')\n"
                               "g_shaders.setupOutfitShader('s') g_shaders.setupMountShader('s')\n"
                               "g_shaders.setupMapShader('nope') g_shaders.setupItemShader('nope') g_shaders.addMultiTexture('nope', 'a.png')"));
    const auto program = g_shaders.getShader("s");
    ASSERT_TRUE(program);
    const struct
    {
        int slot;
        const char* uniform;
    } slots[] = {
        { 10, "u_TransformMatrix" }, { 11, "u_ItemId" },         { 12, "u_OutfitId" },        { 13, "u_MountId" },
        { 14, "u_MapZoom" },         { 15, "u_WalkOffset" },     { 16, "u_MapCenterCoord" },  { 17, "u_MapGlobalCoord" },
        { 18, "u_Offset" },          { 19, "u_Center" },
    };
    for (const auto& s : slots) {
        const int location = glGetUniformLocation(program->getProgramId(), s.uniform);
        EXPECT_NE(location, -1) << s.uniform;
        EXPECT_EQ(program->getUniformLocation(s.slot), location) << s.uniform;
    }
    EXPECT_EQ(program->getUniformLocation(20), -1);
}

TEST_F(ShaderManagerTest, ScreenShaderFollowsTheName)
{
    ASSERT_TRUE(runHere("g_shaders.createShader('s', false) g_shaders.setScreenShader('s')"));
    EXPECT_EQ(g_drawPool.getScreenShader(), g_shaders.getShader("s"));
    ASSERT_TRUE(runHere("g_shaders.setScreenShader('')"));
    EXPECT_FALSE(g_drawPool.getScreenShader());
    ASSERT_TRUE(runHere("g_shaders.setScreenShader('s') g_shaders.setScreenShader('unknown')"));
    EXPECT_FALSE(g_drawPool.getScreenShader());

    // clear drops its arguments and the screen shader with the programs.
    ASSERT_TRUE(runHere("g_shaders.setScreenShader('s') g_shaders.clear('extra', 1)"));
    EXPECT_FALSE(g_drawPool.getScreenShader());
    EXPECT_FALSE(g_shaders.getShader("s"));
}

TEST_F(ShaderManagerTest, MultiTexturesFillUnitsOneToThree)
{
    write("shaders/textures.lua", "g_shaders.createShader('s', false)\n"
                                  "for _, name in ipairs({ 'a', 'b', 'c', 'd' }) do g_shaders.addMultiTexture('s', name .. '.png') end\n");
    fixtures::LogCapture log;
    ASSERT_TRUE(runOffMain("/shaders/textures.lua"));
    g_mainDispatcher.poll();
    g_mainDispatcher.poll();
    const auto program = g_shaders.getShader("s");
    ASSERT_TRUE(program);
    const auto& textures = program->getMultiTextures();
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_TRUE(log.contains("Cannot add more multi textures to shader, the max is 3"));
    program->bindMultiTextures();
    for (int unit = 1; unit <= 3; ++unit) {
        EXPECT_NE(textures[static_cast<size_t>(unit - 1)]->getId(), 0u);
        EXPECT_EQ(textureUnit(unit), std::vector<int>{ static_cast<int>(textures[static_cast<size_t>(unit - 1)]->getId()) });
    }
    // Resolved against the script's folder: the pictures came from /shaders.
    EXPECT_EQ(textures[0], g_textures.getTexture("/shaders/a.png"));
    g_painter->refreshState();
}

namespace {

PainterShaderProgramPtr program()
{
    return std::make_shared<PainterShaderProgram>();
}

}

// Reloads of the same names keep their ids and never run out of them.
TEST_F(ShaderManagerTest, ClearAndReregisterKeepEachNamesId)
{
    std::vector<uint8_t> ids(20);
    for (int cycle = 0; cycle < 300; ++cycle) {
        for (size_t i = 0; i < ids.size(); ++i) {
            const auto p = program();
            ASSERT_TRUE(g_shaders.registerShader("s" + std::to_string(i), p)) << cycle;
            ASSERT_GE(p->getShaderId(), 1);
            if (cycle == 0)
                ids[i] = p->getShaderId();
            ASSERT_EQ(p->getShaderId(), ids[i]) << cycle;
            ASSERT_EQ(g_shaders.getShaderById(ids[i]), p);
        }
        g_shaders.clear();
        ASSERT_FALSE(g_shaders.getShaderById(ids[0]));
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// A freed id goes to another name only once no program holds it any more.
TEST_F(ShaderManagerTest, FreedIdsAreNeverSharedByTwoLivePrograms)
{
    const auto kept = program();
    ASSERT_TRUE(g_shaders.registerShader("kept", kept));
    ASSERT_TRUE(g_shaders.registerShader("dropped", program()));
    const uint8_t keptId = kept->getShaderId();
    const uint8_t droppedId = g_shaders.getShader("dropped")->getShaderId();
    EXPECT_TRUE(g_shaders.unregisterShader("kept"));
    EXPECT_FALSE(g_shaders.unregisterShader("kept"));
    EXPECT_TRUE(g_shaders.unregisterShader("dropped"));
    EXPECT_FALSE(g_shaders.getShaderById(keptId));

    // Every id is handed out again except the one a live program still has.
    std::vector<uint8_t> seen;
    for (size_t i = 0; i + 1 < ShaderManager::MaxShaders; ++i) {
        const auto p = program();
        ASSERT_TRUE(g_shaders.registerShader("n" + std::to_string(i), p)) << i;
        ASSERT_NE(p->getShaderId(), keptId);
        seen.push_back(p->getShaderId());
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), droppedId), seen.end());
    fixtures::LogCapture log;
    EXPECT_FALSE(g_shaders.registerShader("one-too-many", program()));
    EXPECT_TRUE(log.contains("Unable to register shader 'one-too-many': all 255 shader ids are in use"));

    // Its own name takes it back at once; the stale program still holds the
    // number, which now leads to its successor.
    const auto reloaded = program();
    ASSERT_TRUE(g_shaders.registerShader("kept", reloaded));
    EXPECT_EQ(reloaded->getShaderId(), keptId);
    EXPECT_EQ(g_shaders.getShaderById(keptId), reloaded);
    g_shaders.clear();
}
