#pragma once

// GLSL parts of the painter's programs; the precision qualifiers compile to
// nothing through the shader prefix.
namespace shadersources {

// The vertex shader of every painter program made from a fragment shader.
inline constexpr const char* BuiltinVertexPartOne =
    "\n"
    "    attribute highp vec2 a_TexCoord;\n"
    "    uniform highp mat3 u_TextureMatrix;\n"
    "    varying highp vec2 v_TexCoord;\n"
    "    highp vec4 calculatePosition();\n"
    "    void main()\n"
    "    {\n"
    "        gl_Position = calculatePosition();\n"
    "        v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord,1.0)).xy;\n"
    "    }\n";

inline constexpr const char* BuiltinVertexPartTwo =
    "\n"
    "    attribute highp vec2 a_Vertex;\n"
    "    uniform highp mat3 u_TransformMatrix;\n"
    "    uniform highp mat3 u_ProjectionMatrix;\n"
    "    highp vec4 calculatePosition() {\n"
    "        return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0), 1.0);\n"
    "    }\n";

inline constexpr const char* PlainVertexMain =
    "\n"
    "    highp vec4 calculatePosition();\n"
    "    void main()\n"
    "    {\n"
    "        gl_Position = calculatePosition();\n"
    "    }\n";

inline constexpr const char* OpacityFragmentMain =
    "\n"
    "    uniform lowp float u_Opacity;\n"
    "    lowp vec4 calculatePixel();\n"
    "    void main()\n"
    "    {\n"
    "        gl_FragColor = calculatePixel();\n"
    "        gl_FragColor.a *= u_Opacity;\n"
    "    }\n";

inline constexpr const char* TexturedPixel =
    "\n"
    "    varying mediump vec2 v_TexCoord;\n"
    "    uniform lowp vec4 u_Color;\n"
    "    uniform sampler2D u_Tex0;\n"
    "    lowp vec4 calculatePixel() {\n"
    "        return texture2D(u_Tex0, v_TexCoord) * u_Color;\n"
    "    }\n";

inline constexpr const char* SolidPixel =
    "\n"
    "    uniform lowp vec4 u_Color;\n"
    "    lowp vec4 calculatePixel() {\n"
    "        return u_Color;\n"
    "    }\n";

inline constexpr const char* ReplaceColorPixel =
    "\n"
    "    uniform vec4 u_Color;\n"
    "    varying vec2 v_TexCoord;\n"
    "    uniform sampler2D u_Tex0;\n"
    "    vec4 calculatePixel() {\n"
    "        if (texture2D(u_Tex0, v_TexCoord).a > 0.01)\n"
    "            return u_Color;\n"
    "        return vec4(0,0,0,0);\n"
    "    }\n";

inline constexpr const char* LineVertex =
    "\n"
    "    attribute vec2 a_Vertex;\n"
    "    uniform mat3 u_TransformMatrix;\n"
    "    uniform mat3 u_ProjectionMatrix;\n"
    "    void main()\n"
    "    {\n"
    "        gl_Position = vec4((u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0)).xy, 1.0, 1.0);\n"
    "    }\n";

inline constexpr const char* LineFragment =
    "\n"
    "    uniform vec4 u_Color;\n"
    "    void main()\n"
    "    {\n"
    "        gl_FragColor = u_Color;\n"
    "    }\n";

}
