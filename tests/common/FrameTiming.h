#pragma once
// Frame timing of the running engine for the frame benchmarks, and their reference: the empty
// frame B, the engine drawing nothing but the current scene's camera under the settings it runs
// with. The bare frame, the same without prepass, occlusion and post-processing, is printed beside
// it.

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "KEngine/Component.h"
#include "KEngine/GameObject.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

namespace frame_timing
{
    inline double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    inline double MedianMs(std::vector<double> seconds)
    {
        return Median(std::move(seconds)) * 1e3;
    }

    inline int WarmUpFrames(int frames)
    {
        return frames > 1 ? 5 : 0;
    }

    // Seconds of one whole rendered frame (begin, draw, submit); with `untilDrawn` also until the
    // driver has drawn it: the driver draws behind the frame loop, and a frame timed without waiting
    // pays for an earlier one.
    inline double OneFrameSeconds(Render& render, bool untilDrawn = false)
    {
        using FinishFunction = void (*)();
        static const FinishFunction finish = reinterpret_cast<FinishFunction>(SDL_GL_GetProcAddress("glFinish"));
        REQUIRE((finish || !untilDrawn));
        const auto start = std::chrono::steady_clock::now();
        render.BeginFrame();
        render.DrawMain();
        render.SubmitFrame();
        if (untilDrawn)
            finish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Median time of a whole rendered frame, after a warm-up.
    inline double FrameMs(Render& render, int frames)
    {
        const int warmUp = WarmUpFrames(frames);
        std::vector<double> times;
        for (int i = 0; i < frames + warmUp; ++i)
        {
            const double seconds = OneFrameSeconds(render);
            if (i >= warmUp)
                times.push_back(seconds);
        }
        return MedianMs(times);
    }

    // Components switched off on objects in the hierarchy, at and under `object`.
    inline void CollectDisabledComponents(const GameObject& object, std::vector<Component*>& disabled)
    {
        if (!object.IsActiveInHierarchy())
            return;
        for (const tinystl::shared_ptr<Component>& component : object.GetComponents())
        {
            if (component && !component->IsEnabled())
                disabled.push_back(component.get());
        }
        for (const tinystl::shared_ptr<GameObject>& child : object.GetDirectChildren())
        {
            if (child)
                CollectDisabledComponents(*child, disabled);
        }
    }

    // Everything but the main camera goes inactive (the empty frame) or active again. An object
    // coming back enables all of its components: those the game had switched off (a lamp, a
    // trigger) are switched off again, so that the scene is as it was.
    inline void SetSceneContentActive(bool active)
    {
        static std::vector<Component*> switchedOff;
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        // A copy: changing activity may reorder the scene's set.
        const ke::vector<tinystl::shared_ptr<GameObject>> objects = scene->GetAllGameObjects();
        if (!active)
        {
            switchedOff.clear();
            for (const tinystl::shared_ptr<GameObject>& object : objects)
            {
                if (!object->GetParent() && !object->GetComponent<Camera>())
                    CollectDisabledComponents(*object, switchedOff);
            }
        }
        for (const tinystl::shared_ptr<GameObject>& object : objects)
        {
            if (!object->GetParent() && !object->GetComponent<Camera>())
                scene->SetGameObjectActive(object, active);
        }
        if (active)
        {
            for (Component* component : switchedOff)
                component->SetEnabled(false);
            switchedOff.clear();
        }
    }

    // The optional passes as they were before the bare frame turned them off.
    struct OptionalPasses
    {
        bool zPrepass, ssao, disablePostProcess;
    };

    inline OptionalPasses TurnOffOptionalPasses(RenderSettings& settings)
    {
        const OptionalPasses saved{settings.zPrepass, settings.ssao, settings.disablePostProcess};
        settings.zPrepass = false;
        settings.ssao = false;
        settings.disablePostProcess = true;
        return saved;
    }

    inline void RestoreOptionalPasses(RenderSettings& settings, const OptionalPasses& saved)
    {
        settings.zPrepass = saved.zPrepass;
        settings.ssao = saved.ssao;
        settings.disablePostProcess = saved.disablePostProcess;
    }

    // B: the engine drawing nothing but the camera, under the settings it runs with.
    inline double EmptyFrameMs(Render& render, int frames)
    {
        SetSceneContentActive(false);
        const double ms = FrameMs(render, frames);
        SetSceneContentActive(true);
        return ms;
    }

    // A frame beside B of the same engine, measured in turns: each round times the empty frame, then
    // the frame as it is, so that a change in a shared machine's load falls on both alike. The
    // times are medians over the rounds, the ratio the median of the rounds' ratios.
    struct AgainstEmpty
    {
        double ms = 0.0;
        double emptyMs = 0.0;
        double ratio = 0.0;
    };

    inline AgainstEmpty FrameAgainstEmptyMs(Render& render, int frames, int rounds)
    {
        REQUIRE(rounds > 0);
        const int perRound = std::max(frames / rounds, 1);
        std::vector<double> drawn, empty, ratios;
        for (int round = 0; round < rounds; ++round)
        {
            empty.push_back(EmptyFrameMs(render, perRound));
            drawn.push_back(FrameMs(render, perRound));
            ratios.push_back(drawn.back() / empty.back());
        }
        return {Median(drawn), Median(empty), Median(ratios)};
    }

    // The empty frame without prepass, occlusion and post-processing: the clears and blits alone.
    inline double BareFrameMs(Render& render, int frames)
    {
        const OptionalPasses saved = TurnOffOptionalPasses(*render.renderSettings);
        const double ms = EmptyFrameMs(render, frames);
        RestoreOptionalPasses(*render.renderSettings, saved);
        return ms;
    }
}
