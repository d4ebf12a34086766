#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace oracle {

inline constexpr int kCardCount = 22;
inline constexpr std::string_view kCrLf = "\r\n";

// Indexed by card number 1..22; index 0 is never used.
using CardTable = std::array<std::string, kCardCount + 1>;

// Uniform single-precision values r with 0 <= r < 1.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seedFromClock() = 0;
    [[nodiscard]] virtual float next() = 0;
};

// Mersenne twister; each value is built from 24 random bits, so it is an
// exact float below 1 (std::generate_canonical<float> may return 1.0).
class ClockRandom final : public RandomSource {
public:
    ClockRandom() = default;
    void seed(std::uint64_t value);
    void seedFromClock() override;
    [[nodiscard]] float next() override;

private:
    std::mt19937 engine_;
};

[[nodiscard]] std::string_view cardTitle(int card);
[[nodiscard]] std::string_view cardMeaning(int card);

// The card texts and picture file names. ChargeTab fills them once; they
// never change afterwards.
class Deck {
public:
    // Fills TabTexte and TabFichier and seeds the generator from the clock.
    // Later calls do nothing: the tables stay and the sequence is not reseeded.
    void ChargeTab(RandomSource& random);

    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::string& TabTexte(int card) const;
    [[nodiscard]] const std::string& TabFichier(int card) const;

private:
    CardTable texts_;
    CardTable files_;
    bool loaded_ = false;
};

} // namespace oracle
