/*
 * Holds the 22 cards of the oracle as title and meaning pairs, and derives from them the lookups
 * the rest of the program uses. Every lookup goes through tableIndex, so a card number outside
 * 1..22 throws before any table is touched. cardTitle, cardMeaning and pictureFileName read the
 * constant table directly. Deck copies each card into its own tables, joining title and meaning
 * with CRLF, and keeps the picture names at scale 1. Deck::ChargeTab must run first, or TabTexte
 * and TabFichier return empty strings.
 */
#include "oracle/deck.h"

#include <stdexcept>

#include "oracle/random.h"

namespace oracle {

namespace {

// One card's constant texts, viewing string literals that live for the whole program.
struct CardData {
    std::string_view title;
    std::string_view meaning;
};

// Card k is at index k - 1. The texts are quoted as their author wrote them,
// slips included ("secxuelle", "triomphye", "dde force", "prériode",
// "sexuellle", "amouseuses"): they are not to be corrected.
constexpr std::array<CardData, kCardCount> kCards{{
    {"Le Play Boy.", "Ce mondain égoïste ne cherche qu'à s'amuser et prendre son plaisir. Son tableau de chasse "
                     "l'intéresse plus que tout et c'est un maître baratineur."},
    {"La Soumise.", "Pour elle, la jouissance passe par la soumission à son partenaire, c'est une cérébrale qui se "
                    "livre à de voluptueux exercices sensuels."},
    {"La Dominatrice.", "Ceci annonce une joute amoureuse où vous aurez facilement le dessus, mais n'en abusez pas, il "
                        "faut rester raffiné et sensuel."},
    {"Le Macho.", "Le macho est souvent un muffle qui sait parfois se déguiser sous des airs avenant. Il est jaloux et "
                  "souvent encombrant."},
    {"La Masturbation.", "Les plaisirs solitaires coupent du monde réel. Il s'agit d'un manque de savoir faire ou de "
                         "l'impossibilité d'accéder à un partenaire réel."},
    {"Le Ménage à Trois.", "Si tout le monde est d'accord, qu'il n'y a pas de secret, il s'agit d'une réussite, "
                           "l'entente est bonne. Sinon il y a un problème de choix à résoudre."},
    {"La Fellation.",
     "Etape importante d'une vie secxuelle réussie, la fellation est un cadeau, elle exprime un triomphye légitime."},
    {"La Satisfaction.", "La satisfaction parle de contentement et d'harmonie, de bien être. C'est un rapport agréable "
                         "où les deux partenaires sont satisfaits."},
    {"La Chasteté.", "Ceci est le signe d'une grande force morale, il s'agit d'abstinence pour évoluer vers un plus "
                     "spirituel. Donc pas question de sexe pour l'instant."},
    {"Nouvel Amant.", "C'est vous ou c'est l'autre. Dans la majorité des cas, il s'agit d'une heureuse rencontre."},
    {"Le Sado Masochisme.",
     "Les rapports dde force se compliquent de jouissance dans la souffrance, s'il est consenti, ce peut être une "
     "preuve de libre arbitre, sinon c'est une source de souffrance."},
    {"Le Bondage.", "La soumission à l'autre est volontaire, il s'agit d'un sacrifice consenti préalable à la volupté "
                    "de nouveaux délices sexuels."},
    {"La Frigidité.", "Il s'agit là d'une prériode d'arrêt, voulue ou non mais obligatoire. Il s'agit de se détacher "
                      "de la sexualité pour un temps."},
    {"La BiSexualité.", "Ceci souligne une grande disponibilité sexuellle et une forte souplesse psychique ainsi que "
                        "de bonnes facultés d'adaptation source de plaisirs variés."},
    {"L'Echangisme.", "L'activité sexuelle est trop intense, ceci évoque la passion et le désordre."},
    {"La Panne.", "Que dire? ça ne marche pas, on dit que cela arrive à tout le monde, n'en prenez donc pas ombrage, "
                  "mais pour le moment, c'est ceinture!"},
    {"L'Orgasme.",
     "Très positif, l'orgasme exprime la jouissance mutuelle des partenaires, c'est un indice de grande satisfaction."},
    {"La Sodomie.",
     "La sodomie est un exercice de plaisir, mais il ne peut constituer qu'une étape sur la voie de l'extase."},
    {"L'Extase.", "L'extase est un sommet, cela n'arrive pas tous les jours. Plaisir suprême, profitez en bien."},
    {"Le Cunnilingus.", "Le cunnilingus représente un rapport improvisé, un cadeau qui est aussi un heureux présage "
                        "indice d'une forte satisfaction."},
    {"La Jet-Sex.", "Promesse de voyages et d'aventures amouseuses sans limites, ceci annonce une complète réussite en "
                    "tous domaines."},
    {"Les Fantasmes.", "Les fantasmes sont le combustible de la vie sexuelle, mais il faut qu'ils soient réalisables."},
}};

// Index of a card number in a CardTable; throws on a number outside 1..22.
std::size_t tableIndex(int card)
{
    // This range check is shared by every lookup; 0 is rejected too, as slot 0 of a CardTable is
    // unused.
    if (card < 1 || card > kCardCount) {
        throw std::out_of_range("card number out of 1..22: " + std::to_string(card));
    }
    // Returns the card number itself, since CardTable keeps slot 0 empty; kCards is zero-based, so
    // cardData subtracts one.
    return static_cast<std::size_t>(card);
}

const CardData& cardData(int card)
{
    return kCards[tableIndex(card) - 1];
}

} // namespace

std::string_view cardTitle(int card)
{
    return cardData(card).title;
}

std::string_view cardMeaning(int card)
{
    return cardData(card).meaning;
}

std::string pictureFileName(int card, int scale)
{
    const std::size_t k = tableIndex(card);
    std::string name = "vqk";
    // k is at most 22, so the tens digit is 0, 1 or 2.
    name += static_cast<char>('0' + k / 10);
    name += static_cast<char>('0' + k % 10);
    if (scale != 1) {
        name += '@' + std::to_string(scale) + 'x';
    }
    name += ".jpg";
    return name;
}

void Deck::ChargeTab(RandomSource& random)
{
    // A second call returns here before reseeding, so the random sequence started by the first
    // call goes on.
    if (loaded_) {
        return;
    }
    for (int k = 1; k <= kCardCount; ++k) {
        const CardData& card = cardData(k);
        std::string& text = texts_[static_cast<std::size_t>(k)];
        // Reserving the exact length lets the three appends fill the string without reallocating.
        text.reserve(card.title.size() + kCrLf.size() + card.meaning.size());
        text.append(card.title).append(kCrLf).append(card.meaning);
    }
    random.seedFromClock();
    for (int k = 1; k <= kCardCount; ++k) {
        // Names use the default scale of 1.
        files_[static_cast<std::size_t>(k)] = pictureFileName(k);
    }
    // Set last, so loaded() becomes true only once both tables are full.
    loaded_ = true;
}

const std::string& Deck::TabTexte(int card) const
{
    // Card 5 reads slot 5, which ChargeTab filled with the title, CRLF and meaning of kCards[4].
    return texts_[tableIndex(card)];
}

const std::string& Deck::TabFichier(int card) const
{
    return files_[tableIndex(card)];
}

} // namespace oracle
