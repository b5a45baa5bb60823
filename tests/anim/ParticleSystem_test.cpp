// Particle simulation on a stepped clock: emission counts, lifetimes,
// capacity, moves and the shared random generator.

#include "anim/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <future>
#include <string>

using namespace kw::misc::anim;

namespace {

// Entries with flag 4096 emit once per arming, those with 2048 give no system_life_time, and 32768
// keeps a system from emitting. Where a test needs exact ages, minimum and maximum life are equal.
const char* kXml = R"(<?xml version="1.0"?>
<particles>
  <particle id="burst10" flags="4096" emission="10" life_time_min="100" life_time_max="100" max_life_particles="64"
            size="1 1 1"/>
  <particle id="steady50" emission="50" life_time_min="1000" life_time_max="1000" system_life_time="1000"
            max_life_particles="500"/>
  <particle id="stopped" flags="32768" emission="50" life_time_min="1000" life_time_max="1000"
            system_life_time="5000" max_life_particles="500"/>
  <particle id="cap150" emission="100" life_time_max="2000" system_life_time="1000" max_life_particles="1000"/>
  <particle id="cap100" emission="100" life_time_max="2000" system_life_time="1000" max_life_particles="100"/>
  <particle id="endless" flags="2048" emission="100" life_time_max="2000" max_life_particles="1000"/>
  <particle id="huge" flags="2048" emission="100000" life_time_max="60000" max_life_particles="100000000"/>
  <particle id="fast" flags="2048" emission="1000" life_time_min="5000" life_time_max="5000"
            max_life_particles="512"/>
  <particle id="spray" flags="2048" emission="1000" life_time_min="500" life_time_max="900" max_life_particles="512"
            emiter_size="40 20" spread="3" start_speed_min="10" start_speed_max="90" emiter_type="1"/>
  <particle id="instant" flags="4096" emission="4" life_time_min="0" life_time_max="1" max_life_particles="8"
            size="1 2 3"/>
  <particle id="stillborn" flags="2048" emission="3e9" life_time_min="-1" life_time_max="-1" max_life_particles="512"/>
</particles>
)";

class ParticleSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CParticleDeclarations::Instance().BuildFromXmlText(kXml, std::strlen(kXml)); }
    void SetUp() override { ResetParticleRandom(); }
    CParticleSystem Loaded(const char* name) {
        CParticleSystem s(nullptr);
        EXPECT_TRUE(s.Load(name)) << name;
        s.Restart();
        return s;
    }
};

// The generator's first draws from its start state 7 (state times 16807
// modulo 2^32, bits 16 to 30 over 32767), and from another state.
TEST_F(ParticleSystemTest, RandomGeneratorGivesItsFixedSequence) {
    // Traced: 7 × 16807 = 117649, whose bits from 16 up give 1; 117649 × 16807 = 1977326743 gives
    // 30171. The comparison is exact, so a differently rounded scaling would fail.
    const int fromSeven[] = {1, 30171, 9477, 2930, 4720, 4043, 26, 17588};
    for (int k : fromSeven) EXPECT_EQ(ParticleRandom(), float(k) * (1.0f / 32767.0f)) << k;
    ResetParticleRandom(12345);
    for (int k : {3165, 27328, 30637}) EXPECT_EQ(ParticleRandom(), float(k) * (1.0f / 32767.0f)) << k;
    ResetParticleRandom();
    EXPECT_EQ(ParticleRandomRange(10.0f, 20.0f), 10.0f + float(1) * (1.0f / 32767.0f) * 10.0f);
    // Reversed bounds are allowed: the width is then -10 and the value runs down from 20. It uses
    // the second draw, 30171, because the line above took the first.
    EXPECT_EQ(ParticleRandomRange(20.0f, 10.0f), 20.0f + float(30171) * (1.0f / 32767.0f) * -10.0f);
}

TEST_F(ParticleSystemTest, BurstEmitsOnceAndIsFinishedBeforeAndAfter) {
    CParticleSystem s = Loaded("burst10");
    // A system that has not stepped yet looks finished, so IsFinished can tell the end of an
    // effect only after the first step.
    EXPECT_TRUE(s.IsFinished()) << "no particle lives before the first step";
    s.Step(16);
    EXPECT_EQ(s.GetParticleCount(), 10);
    EXPECT_FALSE(s.IsFinished());
    s.Step(16);
    EXPECT_EQ(s.GetParticleCount(), 10) << "a burst emits only while armed";
    s.Step(100);
    EXPECT_EQ(s.GetParticleCount(), 0);
    EXPECT_TRUE(s.IsFinished());
    EXPECT_EQ(s.GetPoolSize(), 0u) << "an empty pool is released";
    s.Restart();
    s.Step(1);
    EXPECT_EQ(s.GetParticleCount(), 10) << "Restart re-arms the burst";
}

// INT_MAX particles a step, all past their life at birth: each step once
// walked every one of them (a minute's fast-forward took many minutes).
TEST_F(ParticleSystemTest, HugeEmissionOfParticlesPastTheirLifeEndsAtOnce) {
    CParticleSystem s = Loaded("stillborn");
    // Runs on its own thread so that the wait below can report a step that takes too long. The
    // system is captured by reference and must not be touched here until the future is ready.
    auto step = std::async(std::launch::async, [&s] {
        s.Advance(60000, 1000);
        return s.GetParticleCount();
    });
    ASSERT_EQ(step.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the step does not end";
    EXPECT_EQ(step.get(), 0);
}

TEST_F(ParticleSystemTest, ContinuousEmissionCountsPerStep) {
    struct Case {
        const char* name;
        int step;
        std::vector<int> live;  // after each step
    } cases[] = {
        {"steady50", 16, {0, 1, 2, 3, 4, 4, 5, 6}},  // one every 20 ms, the remainder carried
        {"steady50", 40, {2, 4, 6}},
        {"steady50", 5, {0, 0, 0, 1}},
        {"stopped", 50, {0, 0, 0}},  // flag 0x8000 holds the accumulator at 0
    };
    // Traced for steps of 16 ms: after 80 ms there are 80 / 20 = 4 particles, after 96 ms still 4
    // with 16 ms carried over, after 112 ms 5. Lives of 1000 ms keep deaths out of the counts.
    for (const Case& t : cases) {
        CParticleSystem s = Loaded(t.name);
        for (size_t i = 0; i < t.live.size(); ++i) {
            s.Step(t.step);
            EXPECT_EQ(s.GetParticleCount(), t.live[i]) << t.name << " step " << t.step << " #" << i;
        }
    }
}

TEST_F(ParticleSystemTest, EmissionEndsAtTheSystemLifeTime) {
    CParticleSystem s = Loaded("steady50");
    s.Step(980);
    int before = s.GetParticleCount();
    EXPECT_EQ(before, 49);
    s.Step(20);  // elapsed 1000 = system_life_time
    EXPECT_EQ(s.GetParticleCount(), before) << "no emission at the system life time";
    EXPECT_FALSE(s.IsFinished()) << "not finished while particles live or elapsed == life time";
    // Elapsed time is now 2000, beyond the system life time, and the particles are at least 1020
    // ms old, beyond their own 1000, so both conditions for being finished hold.
    s.Step(1000);
    EXPECT_EQ(s.GetParticleCount(), 0);
    EXPECT_TRUE(s.IsFinished());
}

TEST_F(ParticleSystemTest, ParticleDiesOnlyAfterItsLife) {
    CParticleSystem s = Loaded("burst10");
    // A step of 0 ms still fires the burst, and the particles start at age 0, which makes the ages
    // below exact.
    s.Step(0);
    ASSERT_EQ(s.GetParticleCount(), 10);
    EXPECT_EQ(s.GetParticle(0).life, 100);
    s.Step(100);
    EXPECT_EQ(s.GetParticleCount(), 10) << "age 100 of life 100 survives";
    s.Step(1);
    EXPECT_EQ(s.GetParticleCount(), 0) << "age 101 is removed";
}

// The expected factors agree with 1.5 times the shorter of particle life and system life in
// seconds, and capacity with factor times emission: cap150 has 1.5 × 1 × 100 = 150, endless 1.5 ×
// 2 × 100 = 300. Where the declared maximum is lower, as for cap100, capacity is that maximum and
// the factor is -1. The burst has room for just its emission, and huge is held at 512.
TEST_F(ParticleSystemTest, CapacityFromLifeEmissionAndLimit) {
    struct Case {
        const char* name;
        int capacity;
        float factor;
    } cases[] = {
        {"cap150", 150, 1.5f}, {"cap100", 100, -1.0f}, {"endless", 300, 3.0f}, {"burst10", 10, 1.0f},
        {"huge", 512, 90.0f},
    };
    for (const Case& t : cases) {
        CParticleSystem s = Loaded(t.name);
        EXPECT_EQ(s.GetCapacity(), t.capacity) << t.name;
        EXPECT_FLOAT_EQ(s.GetCapacityFactor(), t.factor) << t.name;
    }
    CParticleSystem fixed = Loaded("cap100");
    fixed.SetEmission(1000);
    EXPECT_EQ(fixed.GetCapacity(), 100) << "a fixed capacity does not grow";
    CParticleSystem grows = Loaded("cap150");
    // Capacity follows emission by the stored factor: 1.5 × 200 = 300, while 1.5 × 10000 = 15000
    // is cut to 512 although the declaration allows 1000. Negative emission becomes 0.
    grows.SetEmission(200);
    EXPECT_EQ(grows.GetCapacity(), 300);
    grows.SetEmission(10000);
    EXPECT_EQ(grows.GetCapacity(), 512);
    grows.SetEmission(-5);
    EXPECT_EQ(grows.GetEmission(), 0.0f);
}

TEST_F(ParticleSystemTest, PoolNeverExceedsTheCapacity) {
    CParticleSystem s = Loaded("cap100");
    // 80 steps of 50 ms cover 4000 ms: 1000 ms of emission, then more than the longest life of
    // 2000 ms, so the pool must be empty at the end.
    for (int i = 0; i < 80; ++i) {
        s.Step(50);
        ASSERT_LE(s.GetParticleCount(), 100);
    }
    EXPECT_EQ(s.GetParticleCount(), 0) << "system life over, all died";
}

TEST_F(ParticleSystemTest, AdvanceRunsWholeStepsThenTheRestAndRefusesZeroSteps) {
    kw::core::CTimeManager& time = kw::core::CTimeManager::Instance();
    struct Case {
        int total, step;
        int emitted;  // "fast" emits one per ms
    } cases[] = {{100, 20, 100}, {10, 20, 10}, {45, 20, 45}, {0, 20, 0}};
    // 45 in steps of 20 runs as 20, 20 and 5; 10 in steps of 20 is only the rest. At most 100
    // particles are born, below the pool limit, so the count shows the milliseconds simulated. The
    // system's timer has to advance by the same total.
    for (const Case& t : cases) {
        CParticleSystem s(time.CreateTimer(nullptr));
        ASSERT_TRUE(s.Load("fast"));
        s.Restart();
        EXPECT_TRUE(s.Advance(t.total, t.step));
        EXPECT_EQ(s.GetElapsed(), uint32_t(t.total));
        EXPECT_EQ(s.GetTimer()->GetTime(), t.total);
        EXPECT_EQ(s.GetParticleCount(), t.emitted) << t.total << "/" << t.step;
    }
    CParticleSystem s = Loaded("fast");
    EXPECT_FALSE(s.Advance(100, 0)) << "a step of 0 would never end";
    EXPECT_FALSE(s.Advance(100, -20));
    EXPECT_EQ(s.GetElapsed(), 0u);
}

// A total above kMaxParticleAdvance is cut to it, while one below it by a single millisecond is
// kept. Without the limit, INT_MAX in steps of 20 would mean over 107 million steps.
TEST_F(ParticleSystemTest, AdvanceNearTheIntRangeIsBoundedAndNeverWraps) {
    kw::core::CTimeManager& time = kw::core::CTimeManager::Instance();
    struct Case {
        int total, step;
        uint32_t elapsed;
    } cases[] = {
        {INT_MAX, INT_MAX - 1, uint32_t(kMaxParticleAdvance)},  // done + step would overflow
        {INT_MAX, 20, uint32_t(kMaxParticleAdvance)},           // not INT_MAX / 20 steps
        {kMaxParticleAdvance, INT_MAX, uint32_t(kMaxParticleAdvance)},
        {kMaxParticleAdvance - 1, 20, uint32_t(kMaxParticleAdvance - 1)},
    };
    for (const Case& t : cases) {
        CParticleSystem s(time.CreateTimer(nullptr));
        ASSERT_TRUE(s.Load("endless"));
        s.Restart();
        EXPECT_TRUE(s.Advance(t.total, t.step));
        EXPECT_EQ(s.GetElapsed(), t.elapsed) << t.total << "/" << t.step;
        EXPECT_EQ(s.GetTimer()->GetTime(), int32_t(t.elapsed));
        EXPECT_LE(s.GetParticleCount(), s.GetCapacity());
    }
}

// The first MoveTo has no earlier position to spread from, so its 10 particles sit on the emitter.
// The move from 100 to 200 then gives 10 particles a spacing of 100 / 10 = 10: 200, 190, down to
// 110.
TEST_F(ParticleSystemTest, FirstMoveDoesNotSpreadButLaterStepsSpreadBackAlongTheMove) {
    CParticleSystem s = Loaded("fast");
    s.MoveTo(100, 100);
    s.Step(10);
    ASSERT_EQ(s.GetParticleCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.GetParticle(i).position, CVector2(100, 100)) << i;
    s.MoveTo(200, 100);
    // The move is kept across steps, so the second round spreads over the same stretch again. New
    // particles are appended and none dies this early, so round 0 fills indices 10 to 19 and round
    // 1 fills 20 to 29.
    for (int round = 0; round < 2; ++round) {
        s.Step(10);
        for (int i = 0; i < 10; ++i)
            EXPECT_FLOAT_EQ(s.GetParticle(10 * (round + 1) + i).position.X, 200.0f - 10.0f * float(i))
                << "round " << round << " #" << i;
    }
    // Moving to the same place makes the last move zero long, which ends the spreading.
    s.MoveTo(200, 100);
    s.Step(10);
    for (int i = 30; i < 40; ++i) EXPECT_FLOAT_EQ(s.GetParticle(i).position.X, 200.0f) << i;
}

TEST_F(ParticleSystemTest, MovementAngleFollowsTheMove) {
    struct Case {
        CVector2 to;
        float angle;
    } cases[] = {{{1, 0}, -1.5707964f}, {{0, 1}, 0.0f}, {{0, -1}, 3.1415927f}, {{-1, 0}, 1.5707964f}};
    for (const Case& t : cases) {
        CParticleSystem s = Loaded("fast");
        s.SetFlags(s.GetFlags() | kParticleFollowMove);
        // A direction needs two positions, so the emitter is placed first. Angle 0 points along
        // +Y, and +X gives minus a quarter turn.
        s.MoveTo(0, 0);
        s.MoveTo(t.to);
        EXPECT_NEAR(s.GetMovementAngle(), t.angle, 1e-4) << t.to.X << "," << t.to.Y;
    }
}

TEST_F(ParticleSystemTest, SharedGeneratorInterleavesEmitters) {
    auto run = [this](bool both) {
        // SetUp resets the generator only once per test, so each run has to restart it to be
        // comparable.
        ResetParticleRandom();
        CParticleSystem a = Loaded("spray"), b = Loaded("spray");
        for (int i = 0; i < 3; ++i) {
            a.Step(5);
            // The second emitter draws from the same sequence, so the first one gets other numbers
            // from its second step on.
            if (both) b.Step(5);
        }
        std::vector<float> xs;
        for (int i = 0; i < a.GetParticleCount(); ++i) xs.push_back(a.GetParticle(i).position.X);
        return xs;
    };
    std::vector<float> alone = run(false), again = run(false), shared = run(true);
    EXPECT_EQ(alone, again) << "the generator restarts from 7";
    ASSERT_EQ(alone.size(), shared.size());
    EXPECT_NE(alone, shared);
}

TEST_F(ParticleSystemTest, SprayParticlesStayInsideTheEllipseAndLiveTheirRange) {
    CParticleSystem s = Loaded("spray");
    s.MoveTo(500, 400);
    // Drops the stored position so that the next MoveTo counts as a first one; particles spread
    // along a move could land outside the ellipse.
    s.ForgetPreviousPosition();
    s.MoveTo(500, 400);
    s.Step(1);
    ASSERT_GT(s.GetParticleCount(), 0);
    for (int i = 0; i < s.GetParticleCount(); ++i) {
        const Particle& p = s.GetParticle(i);
        float dx = (p.position.X - 500) / 20, dy = (p.position.Y - 400) / 10;
        EXPECT_LE(dx * dx + dy * dy, 1.0001f) << i;
        EXPECT_GE(p.life, 500);
        EXPECT_LE(p.life, 900);
        float speed = p.velocity.Length();
        EXPECT_GE(speed, 9.99f);
        EXPECT_LE(speed, 90.01f);
    }
}

TEST_F(ParticleSystemTest, LifeOfZeroOrOneMsKeepsFiniteSizes) {
    CParticleSystem s = Loaded("instant");
    s.Step(0);
    ASSERT_EQ(s.GetParticleCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Particle& p = s.GetParticle(i);
        EXPECT_LE(p.life, 1);
        EXPECT_TRUE(std::isfinite(p.sizeSpeed1) && std::isfinite(p.sizeSpeed2)) << i;
    }
    // Particles with life 0 are removed here at age 1 and those with life 1 stay, so the loop goes
    // by the current count, which may be below 4.
    s.Step(1);
    for (int i = 0; i < s.GetParticleCount(); ++i) EXPECT_TRUE(std::isfinite(s.GetParticle(i).size));
}

TEST_F(ParticleSystemTest, UnknownDeclarationKeepsThePreviousOne) {
    CParticleSystem s = Loaded("steady50");
    EXPECT_FALSE(s.Load("no_such_effect"));
    EXPECT_FALSE(s.Load(""));
    EXPECT_STREQ(s.GetDeclaration().id.c_str(), "steady50");
}

TEST_F(ParticleSystemTest, PausedTimerFreezesUpdates) {
    kw::core::CTimeManager& time = kw::core::CTimeManager::Instance();
    CParticleSystem s(time.CreateTimer(nullptr));
    ASSERT_TRUE(s.Load("fast"));
    s.SetPaused(true);
    EXPECT_TRUE(s.IsPaused());
    s.SetPaused(false);
    EXPECT_FALSE(s.IsPaused());
    // With a shared timer, pausing one system would pause its copy too.
    CParticleSystem copy(s);
    EXPECT_NE(copy.GetTimer(), s.GetTimer()) << "a copy clones the timer";
}

}  // namespace
