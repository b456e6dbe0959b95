// The demo's two shader stages: textured, lit by one directional light, flat per face.
#pragma once

namespace demo {

// Matrix arrays keep points on the left of the matrix; OpenGL reads the same sixteen
// floats column-major, which is that transform for column vectors, so `matrix * vec4`.
inline constexpr const char* kVertexShader = R"(#version 330 core
uniform mat4 uMvp;
uniform mat4 uModel;
in vec3 aPosition;
in vec3 aNormal;
in vec2 aTexcoord;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vTexcoord;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
    vNormal = mat3(uModel) * aNormal; // the model matrix only rotates
    vTexcoord = aTexcoord;
}
)";

inline constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D uTexture;
uniform vec3 uLightDir; // unit vector towards the light, world space
uniform vec3 uEye;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vTexcoord;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, uLightDir), 0.0);
    vec3 halfway = normalize(uLightDir + normalize(uEye - vWorld));
    float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), 40.0) : 0.0;
    vec3 albedo = texture(uTexture, vTexcoord).rgb;
    fragColor = vec4(albedo * (0.15 + 0.85 * diffuse) + vec3(0.3 * specular), 1.0);
}
)";

} // namespace demo
