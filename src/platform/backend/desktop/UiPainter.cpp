#include <epoxy/gl.h>

#include "platform/backend/desktop/UiPainter.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/core/Engine.hpp"

namespace rideout {

UiPainter::~UiPainter() { shutdown(); }

bool UiPainter::init(SDL_Window* window, SDL_GLContext context, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context)) {
        error = "Dear ImGui could not attach to the SDL window";
        ImGui::DestroyContext();
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "Dear ImGui could not set up its OpenGL renderer";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    window_ = window;
    started_ = true;
    return true;
}

void UiPainter::shutdown() {
    if (!started_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    started_ = false;
}

void UiPainter::handleEvent(Engine&, const SDL_Event& event) { ImGui_ImplSDL2_ProcessEvent(&event); }

void UiPainter::draw(Engine&, int width, int height) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddText(ImVec2(20, 20), IM_COL32(255, 255, 255, 255), "Rideout");
    ImGui::Render();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace rideout
