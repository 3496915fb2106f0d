#include "glfixture.h"

#include "graphics/imagefixtures.h"
#include "graphics/shaders/shadersources.h"
#include "resources/resourcemanager.h"

namespace {

constexpr const char* AllUniformsFragment =
    "uniform mat3 u_TransformMatrix; uniform mat3 u_ProjectionMatrix; uniform mat3 u_TextureMatrix;\n"
    "uniform vec4 u_Color; uniform float u_Opacity; uniform float u_Time; uniform vec2 u_Resolution;\n"
    "uniform sampler2D u_Tex0; uniform sampler2D u_Tex1; uniform sampler2D u_Tex2; uniform sampler2D u_Tex3;\n"
    "void main() {\n"
    "    vec3 m = u_TransformMatrix[0] + u_ProjectionMatrix[1] + u_TextureMatrix[2];\n"
    "    gl_FragColor = u_Color * u_Opacity + vec4(m, u_Time) + vec4(u_Resolution, 0.0, 0.0)\n"
    "        + texture2D(u_Tex0, m.xy) + texture2D(u_Tex1, m.xy) + texture2D(u_Tex2, m.xy) + texture2D(u_Tex3, m.xy);\n"
    "}\n";

std::string builtinVertex()
{
    return std::string(shadersources::BuiltinVertexPartOne) + shadersources::BuiltinVertexPartTwo;
}

std::shared_ptr<PainterShaderProgram> allUniformsProgram()
{
    auto program = std::make_shared<PainterShaderProgram>();
    EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Vertex, builtinVertex()));
    EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, AllUniformsFragment));
    EXPECT_TRUE(program->link());
    return program;
}

std::vector<float> uniform(const ShaderProgram& program, const char* name, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    glGetUniformfv(program.getProgramId(), glGetUniformLocation(program.getProgramId(), name), values.data());
    return values;
}

}

using ShaderProgramTest = GlFixture;

TEST_F(ShaderProgramTest, BindReleaseRelinkAndHash)
{
    auto program = std::make_shared<ShaderProgram>();
    EXPECT_EQ(program->getHash(), 0u);
    EXPECT_FALSE(program->isLinked());

    auto vertex = std::make_shared<Shader>(Shader::Vertex);
    ASSERT_TRUE(vertex->compileSourceCode(builtinVertex()));
    auto fragment = std::make_shared<Shader>(Shader::Fragment);
    ASSERT_TRUE(fragment->compileSourceCode("void main() { gl_FragColor = vec4(1.0); }"));
    program->addShader(vertex);
    uint64_t hash = uint64_t{ program->getProgramId() } * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    EXPECT_EQ(program->getHash(), hash);

    // bind links on demand; a second bind is a no-op.
    ShaderProgram::release();
    program->addShader(fragment);
    GlCounters::reset();
    EXPECT_TRUE(program->bind());
    EXPECT_TRUE(program->isLinked());
    EXPECT_FALSE(program->bind());
    EXPECT_EQ(GlCounters::get().useProgramCalls, 1u);
    ShaderProgram::release();
    ShaderProgram::release();
    EXPECT_EQ(GlCounters::get().useProgramCalls, 2u);
    EXPECT_TRUE(program->bind());
    EXPECT_EQ(ShaderProgram::getCurrentProgramId(), program->getProgramId());
    EXPECT_TRUE(program->link());

    // A shader that is not attached changes nothing; removing one unlinks.
    program->removeShader(std::make_shared<Shader>(Shader::Fragment));
    EXPECT_TRUE(program->isLinked());
    EXPECT_EQ(program->getHash(), hash);
    program->removeShader(fragment);
    EXPECT_FALSE(program->isLinked());
    EXPECT_EQ(program->getHash(), 0u);
    program->addShader(fragment);
    ShaderProgram::release();
    EXPECT_TRUE(program->bind());
    EXPECT_TRUE(program->isLinked());
    program->removeAllShaders();
    EXPECT_TRUE(program->getShaders().empty());
    ShaderProgram::release();
}

TEST_F(ShaderProgramTest, FailuresAreReportedAndHarmless)
{
    fixtures::LogCapture log;
    auto program = std::make_shared<PainterShaderProgram>();
    EXPECT_FALSE(program->addShaderFromSourceCode(Shader::Fragment, "void main() { this is not glsl }"));
    EXPECT_TRUE(log.contains("Failed to compile shader: "));
    EXPECT_TRUE(program->getShaders().empty());

    g_resources.init("test");
    EXPECT_FALSE(program->addShaderFromSourceFile(Shader::Fragment, "/shaders/missing.frag"));
    g_resources.terminate();
    EXPECT_TRUE(log.contains("Unable to load shader source form file '/shaders/missing.frag': "));

    // Declared but never defined: compiles, fails to link.
    ASSERT_TRUE(program->addShaderFromSourceCode(Shader::Vertex, builtinVertex()));
    ASSERT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, "vec4 nowhere(); void main() { gl_FragColor = nowhere(); }"));
    const size_t before = log.lines().size();
    ShaderProgram::release();
    GlCounters::reset();
    for (int frame = 0; frame < 1000; ++frame) {
        EXPECT_FALSE(program->bind());
        program->setOpacity(static_cast<float>(frame) / 1000.0f);
    }
    EXPECT_FALSE(program->link());
    EXPECT_FALSE(program->isLinked());
    EXPECT_EQ(GlCounters::get().linkCalls, 1u); // linked once, not at every bind or upload
    EXPECT_EQ(log.lines().size(), before + 1);

    // A shader compiled anew, added or removed earns another attempt.
    program->getShaders().back()->compileSourceCode("vec4 elsewhere(); void main() { gl_FragColor = elsewhere(); }");
    EXPECT_FALSE(program->bind());
    EXPECT_FALSE(program->bind());
    EXPECT_EQ(GlCounters::get().linkCalls, 2u);
    program->removeShader(program->getShaders().back());
    ASSERT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, "void main() { gl_FragColor = vec4(1.0); }"));
    EXPECT_TRUE(program->bind());
    EXPECT_EQ(GlCounters::get().linkCalls, 3u);
    program->removeShader(program->getShaders().back());
    ASSERT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, "vec4 nowhere(); void main() { gl_FragColor = nowhere(); }"));
    ShaderProgram::release();

    g_painter->setShaderProgram(program.get());
    CoordsBuffer batch;
    batch.addRect(Rect(0, 0, 4, 4));
    g_painter->drawCoords(batch);
    g_painter->resetShaderProgram();
    g_painter->drawCoords(batch);
}

TEST_F(ShaderProgramTest, LinkUploadsTheCachedValues)
{
    const auto program = allUniformsProgram();
    EXPECT_EQ(uniform(*program, "u_TransformMatrix", 9), (std::vector<float>{ 1, 0, 0, 0, 1, 0, 0, 0, 1 }));
    EXPECT_EQ(uniform(*program, "u_ProjectionMatrix", 9), (std::vector<float>{ 1, 0, 0, 0, 1, 0, 0, 0, 1 }));
    EXPECT_EQ(uniform(*program, "u_TextureMatrix", 9), (std::vector<float>{ 1, 0, 0, 0, 1, 0, 0, 0, 1 }));
    EXPECT_EQ(uniform(*program, "u_Color", 4), (std::vector<float>{ 1, 1, 1, 1 }));
    EXPECT_EQ(uniform(*program, "u_Opacity", 1), std::vector<float>{ 1 });
    EXPECT_EQ(uniform(*program, "u_Time", 1), std::vector<float>{ 0 });
    EXPECT_EQ(uniform(*program, "u_Resolution", 2), (std::vector<float>{ -1, -1 }));
    for (int unit = 0; unit < 4; ++unit) {
        const std::string name = "u_Tex" + std::to_string(unit);
        GLint value = -1;
        glGetUniformiv(program->getProgramId(), glGetUniformLocation(program->getProgramId(), name.c_str()), &value);
        EXPECT_EQ(value, unit);
    }
    EXPECT_EQ(ShaderProgram::getCurrentProgramId(), 0u);
}

TEST_F(ShaderProgramTest, SettersUploadOnlyChanges)
{
    const auto program = allUniformsProgram();
    GlCounters::reset();
    program->setColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    program->setColor(Color(0.5001f, 0.5f, 0.5f, 1.0f)); // the same packed value
    EXPECT_EQ(GlCounters::get().uniformUploads, 1u);

    const Matrix3 first(1, 0, 0, 0, 2, 0, 0, 0, 1);
    const Matrix3 twin = first;
    program->setTextureMatrix(&first);
    program->setTextureMatrix(&first);
    program->setTextureMatrix(&twin); // another pointer uploads again
    EXPECT_EQ(GlCounters::get().uniformUploads, 3u);

    program->setTransformMatrix(first);
    program->setTransformMatrix(twin);
    program->setOpacity(0.25f);
    program->setOpacity(0.25f);
    program->setResolution(Size(10, 20));
    program->setResolution(Size(10, 20));
    EXPECT_EQ(GlCounters::get().uniformUploads, 6u);
    EXPECT_EQ(uniform(*program, "u_Resolution", 2), (std::vector<float>{ 10, 20 }));

    // Time runs from the last link, on the pinned clock.
    program->updateTime();
    EXPECT_EQ(GlCounters::get().uniformUploads, 6u);
    g_clock.pinForTesting(StartMicros + 1'000'000);
    g_clock.update();
    program->updateTime();
    EXPECT_NEAR(uniform(*program, "u_Time", 1)[0], 1.0f, 1e-3);
    const auto shader = program->getShaders().back();
    program->removeShader(shader);
    program->addShader(shader);
    ASSERT_TRUE(program->link());
    EXPECT_EQ(uniform(*program, "u_Time", 1)[0], 1.0f); // the cached value is sent again ...
    program->updateTime();
    EXPECT_NEAR(uniform(*program, "u_Time", 1)[0], 0.0f, 1e-3); // ... until time counts from the relink
    g_clock.pinForTesting(StartMicros);
    g_clock.update();
}

TEST_F(ShaderProgramTest, MultiTexturesBindToUnitsOneToThree)
{
    struct FixedTexture : Texture
    {
        explicit FixedTexture(uint32_t id) { setId(id); }
        void create() override { ++created; }
        int created{ 0 };
    };
    std::vector<std::shared_ptr<FixedTexture>> textures;
    PainterShaderProgram::setTextureLookup([&](const std::string& file) -> TexturePtr {
        if (file == "missing")
            return nullptr;
        textures.push_back(std::make_shared<FixedTexture>(makeTexture(1, 1, 0xFFFFFFFF)));
        return textures.back();
    });
    fixtures::LogCapture log;
    const auto program = allUniformsProgram();
    program->addMultiTexture("missing");
    for (int i = 0; i < 4; ++i)
        program->addMultiTexture("t" + std::to_string(i));
    EXPECT_TRUE(log.contains("Cannot add more multi textures to shader, the max is 3"));
    g_mainDispatcher.poll();
    ASSERT_EQ(program->getMultiTextures().size(), 3u);
    for (const auto& texture : textures) {
        EXPECT_TRUE(texture->isSmooth());
        EXPECT_TRUE(texture->isRepeated());
        EXPECT_EQ(texture->created, 1);
    }
    program->bindMultiTextures();
    for (GLenum unit = 1; unit <= 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), textures[unit - 1]->getId());
    }
    glActiveTexture(GL_TEXTURE0);
    PainterShaderProgram::setTextureLookup(nullptr);
}
