// The fixed word lists the auction documents draw their text from. Every
// entry is plain ASCII without markup characters, so nothing is escaped;
// city names are single words (they are NCNames in the document).
#pragma once

#include <cstddef>
#include <string_view>

namespace auction {

// Holds the generator's text material as compile-time tables of string views. word_list turns a
// row of literals into a WordList whose length is part of its type, and each table below is an
// inline constant built that way, one object shared by all including sources. Code that draws a
// word takes size() as the range and operator[] to fetch the entry. Entries are found by position,
// so adding, removing or moving one can change the bytes a given seed produces.
template <size_t N>
struct WordList {
  // Being public and the only data member, the array keeps the struct an aggregate that word_list
  // can fill with braces. The views point into string literals, so they stay valid for the whole
  // run.
  std::string_view words[N];
  // Static because the length comes from the type, not the object. Valid indexes run from 0 to
  // size() - 1, so a random number has to be reduced first: for kAuctionTypes, 11 % 3 gives index
  // 2.
  static constexpr size_t size() { return N; }
  // The index is not checked. kAuctionTypes[2] is "Dutch", while index 3 reads past the array:
  // undefined behaviour at run time, a compile error in a constant expression.
  constexpr std::string_view operator[](size_t i) const { return words[i]; }
};

// Counts its arguments to get the length, so a list can be edited without keeping a number in
// step: three literals give a WordList<3>. At least one word is needed, as standard C++ has no
// zero-length arrays.
template <typename... T>
constexpr WordList<sizeof...(T)> word_list(T... words) {
  // Passed by value, each literal decays to a character pointer, and string_view measures it up to
  // the terminating NUL, at compile time for the constants here. The outer braces belong to the
  // struct, the inner ones to its array.
  return {{std::string_view(words)...}};
}

// Each entry is one lower-case word without spaces, so a text joined with single spaces has as
// many words as draws; capitals and punctuation must come from the code using the list. Longer or
// shorter replacements shift the average length, and with it the bytes per unit of scale stated
// for counts_at.
inline constexpr auto kWords = word_list(
    "able", "account", "across", "action", "afternoon", "against", "age", "air", "almost", "along", "amber",
    "amount", "ancient", "angle", "animal", "answer", "apple", "april", "arch", "area", "arm", "army", "arrow",
    "art", "ash", "attempt", "autumn", "avenue", "away", "baby", "back", "badge", "balance", "ball", "band",
    "bank", "barrel", "basin", "basket", "battle", "beach", "beam", "bear", "beauty", "bell", "bench", "berry",
    "bird", "birth", "blade", "blanket", "blue", "board", "boat", "bone", "book", "border", "bottle", "bottom",
    "bowl", "branch", "brass", "bread", "breath", "brick", "bridge", "bright", "broad", "brother", "brush",
    "bucket", "builder", "butter", "button", "cabin", "cake", "calm", "camera", "candle", "canvas", "captain",
    "card", "care", "carpet", "cart", "castle", "cattle", "cause", "cedar", "cellar", "century", "chain",
    "chair", "chalk", "chance", "change", "chapter", "charge", "cheese", "cherry", "chest", "chief", "child",
    "chimney", "circle", "city", "clay", "clean", "clear", "clever", "cliff", "clock", "cloth", "cloud",
    "coast", "coat", "coffee", "cold", "collar", "colour", "comfort", "common", "copper", "cord", "corner",
    "cotton", "country", "course", "cover", "crane", "cream", "creek", "crowd", "crown", "crystal", "cup",
    "current", "curtain", "cushion", "dance", "dark", "daughter", "dawn", "day", "deep", "desert", "design",
    "desk", "detail", "dinner", "distance", "door", "drawer", "dream", "dress", "drift", "drum", "dust",
    "eagle", "early", "earth", "east", "edge", "effort", "elder", "engine", "evening", "event", "example",
    "fabric", "face", "fact", "fair", "falcon", "family", "far", "farm", "father", "feather", "fence",
    "field", "figure", "finger", "fire", "flag", "flame", "flash", "fleet", "flight", "floor", "flower",
    "fog", "fold", "forest", "fork", "frame", "free", "fresh", "friend", "front", "frost", "fruit", "garden",
    "gate", "gentle", "gift", "glass", "globe", "glove", "gold", "grain", "grape", "grass", "great", "green",
    "grove", "guide", "hall", "hammer", "handle", "harbour", "harvest", "hat", "heart", "heavy", "hedge",
    "height", "hill", "history", "hollow", "honey", "hook", "horizon", "horse", "hour", "house", "idea",
    "inch", "ink", "iron", "island", "ivory", "jacket", "jewel", "journey", "judge", "juice", "kettle", "key",
    "kind", "king", "kitchen", "knife", "knot", "ladder", "lake", "lamp", "land", "language", "lantern",
    "large", "late", "lawn", "leaf", "leather", "letter", "level", "library", "light", "lily", "line",
    "linen", "lion", "little", "lock", "long", "loud", "low", "machine", "maple", "map", "marble", "market",
    "meadow", "measure", "memory", "metal", "middle", "mill", "mind", "minute", "mirror", "mist", "model",
    "moment", "money", "month", "moon", "morning", "mother", "motion", "mountain", "mouth", "music", "nail",
    "narrow", "nation", "nature", "needle", "nest", "net", "new", "night", "noble", "noise", "north", "note",
    "number", "oak", "ocean", "office", "oil", "old", "olive", "open", "orange", "orchard", "order", "oven",
    "owner", "page", "paint", "palace", "paper", "parcel", "park", "party", "passage", "path", "pattern",
    "peace", "pearl", "pencil", "people", "pepper", "piano", "picture", "piece", "pillow", "pine", "pipe",
    "place", "plain", "plant", "plate", "pocket", "point", "polish", "pond", "porch", "port", "powder",
    "price", "print", "prize", "purple", "quarter", "queen", "quick", "quiet", "rail", "rain", "range",
    "rapid", "reason", "record", "red", "ribbon", "rice", "ridge", "ring", "river", "road", "rock", "roof",
    "room", "root", "rope", "rose", "round", "rubber", "sail", "salt", "sand", "scale", "school", "science",
    "sea", "season", "seat", "secret", "seed", "shade", "shadow", "shelf", "shell", "shelter", "ship",
    "shore", "short", "signal", "silent", "silk", "silver", "simple", "sister", "sky", "slate", "sleeve",
    "slope", "small", "smoke", "smooth", "snow", "soap", "soft", "song", "sound", "south", "space", "spark",
    "spoon", "spring", "square", "stable", "stage", "stair", "stamp", "star", "station", "steam", "steel",
    "stem", "stick", "stone", "storm", "story", "stream", "street", "string", "strong", "sugar", "summer",
    "sun", "supply", "surface", "sweet", "table", "tail", "tea", "teacher", "thread", "thunder", "ticket",
    "tide", "tiger", "timber", "tin", "tool", "tower", "town", "trade", "trail", "train", "tree", "tribe",
    "trumpet", "tunnel", "valley", "velvet", "village", "violet", "voice", "voyage", "wagon", "wall", "warm",
    "watch", "water", "wave", "wax", "weather", "west", "wheat", "wheel", "whistle", "white", "wide", "wild",
    "willow", "wind", "window", "wine", "winter", "wire", "wise", "wood", "wool", "word", "worker", "yard",
    "year", "yellow", "young", "zinc");

// There are 56 names here and 48 in kLastNames, so independent draws can form 56 * 48 = 2,688
// different full names; a larger set of people must repeat some.
inline constexpr auto kFirstNames = word_list(
    "Ada", "Alma", "Anders", "Arjun", "Aurora", "Bastian", "Beatriz", "Bruno", "Camille", "Carlos", "Chen",
    "Dalia", "Dmitri", "Elena", "Emeka", "Esther", "Farah", "Felix", "Greta", "Hana", "Hugo", "Ines", "Ivan",
    "Jonas", "Julia", "Kamal", "Kenji", "Lena", "Leon", "Lucia", "Malik", "Mara", "Mateo", "Mina", "Nadia",
    "Nils", "Noor", "Olga", "Omar", "Paulo", "Priya", "Quentin", "Rafael", "Rosa", "Sami", "Sofia", "Tariq",
    "Tomas", "Ursula", "Vera", "Viktor", "Wanda", "Xavier", "Yara", "Yusuf", "Zofia");

// The order is two alphabetical runs, the second starting with "Ambrose" at index 25. Merging them
// into one sorted list would move entries and so change which name a given index selects.
inline constexpr auto kLastNames = word_list(
    "Abara", "Berg", "Castell", "Dorsey", "Eklund", "Falk", "Garrow", "Hallam", "Ibsen", "Jarvi", "Kovacs",
    "Lindqvist", "Moreau", "Nakamura", "Okafor", "Petrov", "Quist", "Rahman", "Sandoval", "Tanaka", "Ueda",
    "Varga", "Weller", "Yilmaz", "Zeller", "Ambrose", "Brandt", "Cortez", "Dahl", "Esposito", "Fournier",
    "Gallo", "Haas", "Iyer", "Jensen", "Kruger", "Lopez", "Mendes", "Novak", "Ortiz", "Pereira", "Romano",
    "Schmid", "Torres", "Urbina", "Vogel", "Wong", "Young");

inline constexpr auto kDomains = word_list("example.com", "mailhost.net", "post.org", "inbox.io", "letters.de",
                                           "courier.fr", "relay.jp", "station.br", "network.in", "uni.edu");

// Some entries contain a space, such as "New Zealand", so they fit text content but not a place
// that needs an XML name.
inline constexpr auto kCountries = word_list(
    "Argentina", "Australia", "Austria", "Belgium", "Brazil", "Canada", "Chile", "China", "Denmark", "Egypt",
    "Finland", "France", "Germany", "Greece", "India", "Ireland", "Italy", "Japan", "Kenya", "Mexico",
    "Morocco", "Netherlands", "New Zealand", "Nigeria", "Norway", "Peru", "Poland", "Portugal",
    "South Africa", "Spain", "Sweden", "Switzerland", "Thailand", "Turkey", "United Kingdom", "Uruguay");

// Not paired with kCountries: there are 47 cities and 36 countries, and index 0 is "Aberdeen" here
// but "Argentina" there. Spellings go without accents, as in "Malmo", which keeps one byte per
// character.
inline constexpr auto kCities = word_list(
    "Aberdeen", "Accra", "Adelaide", "Antwerp", "Bergen", "Bilbao", "Bologna", "Bordeaux", "Brisbane",
    "Cairo", "Calgary", "Cordoba", "Dublin", "Durban", "Florence", "Geneva", "Hamburg", "Helsinki", "Kyoto",
    "Lagos", "Leeds", "Lima", "Lisbon", "Lyon", "Madras", "Malmo", "Melbourne", "Montreal", "Munich",
    "Nairobi", "Nantes", "Osaka", "Oslo", "Porto", "Quito", "Rosario", "Salzburg", "Seville", "Tampere",
    "Toronto", "Trieste", "Utrecht", "Valencia", "Vienna", "Warsaw", "Zagreb", "Zurich");

inline constexpr auto kProvinces = word_list("Alberta", "Bavaria", "Catalonia", "Flanders", "Hokkaido",
                                             "Lombardy", "Ontario", "Queensland", "Tuscany", "Yukon");

inline constexpr auto kStreets = word_list("Main St", "High St", "Oak Ave", "Mill Rd", "Harbour Way",
                                           "Station Rd", "Church Ln", "Park Ave", "River St", "Hill Rd");

inline constexpr auto kEducation = word_list("High School", "College", "Graduate School", "Other");

inline constexpr auto kPayments = word_list("Money order", "Creditcard", "Personal Check", "Cash");

inline constexpr auto kShipping = word_list("Will ship internationally", "Will ship only within country",
                                            "Buyer pays fixed shipping charges",
                                            "See description for charges");

// Each type is listed once, so an even draw over size() gives each a third; listing "Regular"
// twice would raise its share to two in four.
inline constexpr auto kAuctionTypes = word_list("Regular", "Featured", "Dutch");

}  // namespace auction
