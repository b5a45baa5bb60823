#pragma once
// A CSoundCalls that records plays, stops, volumes and group volumes, with
// handles counted from 1 and sounds playing until a test ends them.

#include "game/window/SoundCalls.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace game::test {

struct RecordingSoundCalls : CSoundCalls {
    struct Played {
        std::string id;
        float volume;
        int repeat;
        int handle;
    };
    std::vector<Played> plays;
    std::vector<int> stops;
    std::set<int> finished;
    std::map<int, float> volumes;
    std::vector<std::pair<std::string, float>> groups;
    // Ids that play nothing (handle 0).
    std::set<std::string> undeclared;
    int next = 1;

    int Play(const char* id, float, float volume, int, int repeat, float) override {
        const std::string name = id ? id : "";
        if (name.empty() || undeclared.count(name)) return 0;
        plays.push_back({name, volume, repeat, next});
        return next++;
    }
    void Stop(int handle, int) override {
        stops.push_back(handle);
        finished.insert(handle);
    }
    bool IsPlaying(int handle) const override { return handle > 0 && handle < next && !finished.count(handle); }
    void SetVolume(int handle, float volume) override { volumes[handle] = volume; }
    void SetGroupVolume(const char* group, float volume) override { groups.emplace_back(group, volume); }

    // The last volume given to the group, -1 when none was.
    float LastGroupVolume(const std::string& group) const {
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            if (it->first == group) return it->second;
        return -1.0f;
    }
    int CountPlays(const std::string& id) const {
        int n = 0;
        for (const Played& p : plays) n += p.id == id;
        return n;
    }
};

}  // namespace game::test
