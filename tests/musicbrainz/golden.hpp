/*
 * Holds the input and the expected output of one golden test: a disc id, a JSON answer and the
 * exact text its matches must dump to. The answer's first eight releases are considered before any
 * is dropped, so "Ninth" and later never appear; of those eight, r2, r5 and r6 fall out and five
 * remain. The three constants depend on each other, so a change to the answer or the id usually
 * needs one in the matches. The j delimiter of the raw strings is needed there: "Live (Disc 2)" is
 * followed by a quote, which would end a plain raw string.
 */
#pragma once
// A MusicBrainz answer for one disc: a dozen releases with repeats, a release
// of two discs, odd dates and entries that are not what they should be.
namespace golden {

// Stands in the answer twice, in the first release and on the second disc of r4; the latter is why
// "Live" gives the tracks "two" and "three" and gets "(Disc 2)".
inline constexpr const char* DISC_ID = "abcDEF123456789_-.";

// r2 repeats the first release in other letter case and with as many tracks, three, so it is
// dropped; the third release has two tracks and stays. The stray 5 among the tracks still counts
// as a track with an empty title.
inline constexpr const char* ANSWER = R"j({"releases":[
 {"id":"11111111-2222-3333-4444-55555555aaaa","title":" Blue Train ","date":"1957-09-15",
  "artist-credit":[{"name":"John Coltrane","joinphrase":" & "},{"name":"Lee Morgan"}],
  "cover-art-archive":{"front":true},
  "media":[{"position":1,"discs":[{"id":"abcDEF123456789_-."}],"tracks":[
    {"title":"x","recording":{"title":" Blue Train "}},
    {"title":" Moment's Notice ","recording":{"title":"  "}},
    5]}]},
 {"id":"r2","title":"BLUE TRAIN","artist-credit":[{"name":"john coltrane & LEE MORGAN"}],
  "media":[{"tracks":[{"title":"a"},{"title":"b"},{"title":"c"}]}]},
 {"id":"22222222-2222-3333-4444-55555555bbbb","title":"Blue Train","date":"1957",
  "artist-credit":[{"name":"John Coltrane","joinphrase":" & "},{"name":"Lee Morgan"}],
  "cover-art-archive":{"front":true},
  "media":[{"tracks":[{"title":"a"},{"title":"b"}]}]},
 {"id":"r4","title":"Live","date":"1999","cover-art-archive":{"front":false},
  "artist-credit":[{"name":"Band","joinphrase":7},{"joinphrase":" feat. "},"x",{"name":" Guest "}],
  "media":[{"position":1,"discs":[{"id":"other"}],"tracks":[{"title":"one"}]},
           {"position":2,"discs":[{"id":"zzz"},{"id":"abcDEF123456789_-."}],"tracks":[{"title":"two"},{"title":"three"}]}]},
 {"id":"r5","title":"No Media"},
 {"id":"r6","title":"   ","media":[{"tracks":[]}]},
 {"id":"../x","title":"Short","date":"99","cover-art-archive":{"front":true},"media":[{}]},
 {"id":"r8","title":"Double","date":"\uff11\uff19\uff19\uff19-01",
  "media":[{"position":1.0,"tracks":[{"title":"a"}]},{"position":2,"tracks":[]}]},
 {"id":"r9","title":"Ninth","media":[{"tracks":[]}]},
 {"id":"r10","title":"Tenth","media":[{"tracks":[]}]},
 {"id":"r11","title":"Eleventh","media":[{"tracks":[]}]},
 {"id":"r12","title":"Twelfth","media":[{"tracks":[]}]}
]})j";

// The matches as the answer gives them, each cover still the release id.
inline constexpr const char* MATCHES =
    R"j([{"artist":"John Coltrane & Lee Morgan","album":"Blue Train","year":"1957",)j"
    R"j("tracks":["Blue Train","Moment's Notice",""],"cover":"11111111-2222-3333-4444-55555555aaaa"},)j"
    R"j({"artist":"John Coltrane & Lee Morgan","album":"Blue Train","year":"1957",)j"
    R"j("tracks":["a","b"],"cover":"22222222-2222-3333-4444-55555555bbbb"},)j"
    R"j({"artist":"Band feat.  Guest","album":"Live (Disc 2)","year":"1999","tracks":["two","three"],"cover":null},)j"
    R"j({"artist":"","album":"Short","year":null,"tracks":[],"cover":"../x"},)j"
    R"j({"artist":"","album":"Double","year":null,"tracks":["a"],"cover":null}])j";

}  // namespace golden
