#include "web/openapi.h"

namespace ringvale {

const std::string& openApiDocument() {
    static const std::string document = R"JSON({
  "openapi": "3.0.3",
  "info": {"title": "Ringvale console API", "version": "1"},
  "components": {
    "securitySchemes": {
      "session": {"type": "apiKey", "in": "cookie", "name": "ringvale_session"},
      "csrf": {"type": "apiKey", "in": "header", "name": "X-CSRF-Token"}
    },
    "schemas": {
      "Error": {"type": "object", "required": ["error", "code"], "properties": {
        "error": {"type": "string", "description": "why, in English, for scripts and the journal"},
        "code": {"type": "string", "description": "a stable word for the reason, which the page says in Chinese: login-required, session-expired, account-changed (the user was removed or their password or role changed), session-unknown (the session is not known, as after a restore), csrf, forbidden, wrong-password, too-many-failures, too-many-logins, engine-busy, not-found, method, malformed-json, body-too-large, music-*, user-*, calendar-*, feed-*, rule-*"}}},
      "Music": {"type": "object", "properties": {
        "name": {"type": "string"}, "path": {"type": "string", "description": "what a rule or the alarm names"},
        "size": {"type": "integer"}, "seconds": {"type": "number", "nullable": true},
        "lufs": {"type": "number", "nullable": true, "description": "integrated loudness"}}},
      "Changes": {"type": "array", "description": "the days of the next eight weeks that ring otherwise",
        "items": {"type": "object", "properties": {"date": {"type": "string", "format": "date"},
          "before": {"type": "string", "description": "timetable NAME, selected timetable or no-bells REASON, with \" as 周N\" on a makeup day"},
          "after": {"type": "string"}}}},
      "Rule": {"type": "object", "required": ["file", "times"], "properties": {
        "row": {"type": "integer", "description": "the rule's row in the table, 1 first (answers only)"},
        "file": {"type": "string", "description": "the music file's path"},
        "count": {"type": "integer", "minimum": 1, "maximum": 100, "default": 1},
        "days": {"type": "array", "items": {"type": "boolean"}, "minItems": 7, "maxItems": 7,
                 "description": "the weekdays it rings, Sunday first; default Monday to Friday"},
        "times": {"type": "array", "items": {"type": "string"}, "maxItems": 21,
                  "description": "times of day, normalised as the editor does (\"8.30\" is 08:30:00); the first is required"},
        "rainGated": {"type": "boolean", "description": "skipped on a day whose forecast says rain"},
        "outputs": {"type": "array", "items": {"type": "string"}, "description": "the sound server outputs (sink names) it rings on; none: the default output"},
        "gainDb": {"type": "number", "minimum": -20, "maximum": 20, "description": "dB added to the loudness every bell is brought to"}}},
      "Output": {"type": "object", "properties": {
        "name": {"type": "string", "description": "what a rule's outputs name"},
        "description": {"type": "string"}}},
      "State": {"type": "object", "properties": {
        "running": {"type": "boolean"},
        "timetable": {"type": "object", "properties": {"index": {"type": "integer"}, "name": {"type": "string"}}},
        "playing": {"nullable": true, "type": "object", "description": "what sounds now; null when nothing does",
          "properties": {"kind": {"type": "string", "enum": ["bell", "play", "alarm"]}, "file": {"type": "string"},
            "since": {"type": "string"}, "due": {"type": "string"}, "by": {"type": "string", "nullable": true, "description": "the console user who started it"}}},
        "next": {"nullable": true, "type": "object", "properties": {"time": {"type": "string"}, "file": {"type": "string"}}},
        "today": {"type": "object", "properties": {"date": {"type": "string"}, "noBells": {"type": "string", "nullable": true},
                  "ringsAs": {"type": "string", "nullable": true, "description": "a makeup day: the weekday it rings as"}}},
        "bells": {"type": "array", "items": {"type": "object"}, "description": "today's bells: time, file, and event (rang, failed, missed, skipped) once logged"},
        "lockdown": {"type": "object", "properties": {"on": {"type": "boolean"}, "setBy": {"type": "string"}}},
        "campus": {"type": "string", "description": "none, office or building, and whether it is connected"},
        "user": {"type": "string"}, "role": {"type": "string", "enum": ["viewer", "operator", "admin"]}}}
    }
  },
  "security": [{"session": []}],
  "paths": {
    "/api/login": {"post": {"security": [], "summary": "log in",
      "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"user": {"type": "string"}, "password": {"type": "string"}}}}}},
      "responses": {"200": {"description": "a session cookie (HttpOnly, SameSite=Strict, Secure under HTTPS) and {csrf, role, user}"},
                    "401": {"description": "wrong user name or password"}, "429": {"description": "5 failures within a minute from this address"}}}},
    "/api/logout": {"post": {"summary": "end the session", "security": [{"session": [], "csrf": []}], "responses": {"200": {"description": "ended"}}}},
    "/api/state": {"get": {"summary": "what the engine is doing", "responses": {"200": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/State"}}}}}}},
    "/api/events": {"get": {"summary": "Server-Sent Events: entry (each log entry) and state (after each change)", "responses": {"200": {"description": "text/event-stream"}}}},
    "/api/timetables": {"get": {"summary": "the 17 timetables: index, name, rules, current", "responses": {"200": {"description": "a list"}}}},
    "/api/timetables/{n}": {"get": {"summary": "a timetable's rules", "parameters": [{"name": "n", "in": "path", "required": true, "schema": {"type": "integer", "minimum": 0, "maximum": 16}}],
      "responses": {"200": {"description": "{index, name, rules: [Rule]}"}}}},
    "/api/timetables/{n}/rules": {"post": {"summary": "add a rule (admin)", "security": [{"session": [], "csrf": []}],
      "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Rule"}}}},
      "responses": {"200": {"description": "the timetable as it is now"}, "400": {"description": "a field is wrong; the error names it"}}}},
    "/api/timetables/{n}/rules/{row}": {
      "put": {"summary": "modify a rule (admin)", "security": [{"session": [], "csrf": []}], "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Rule"}}}}, "responses": {"200": {"description": "the timetable"}}},
      "delete": {"summary": "delete a rule (admin)", "security": [{"session": [], "csrf": []}], "responses": {"200": {"description": "the timetable"}}}},
    "/api/log": {"get": {"summary": "a day's bell log", "parameters": [{"name": "date", "in": "query", "required": true, "schema": {"type": "string", "format": "date"}}],
      "responses": {"200": {"description": "{date, entries: [{time, event, due, timetable, row, file, detail}]}"}}}},
    "/api/calendar": {"get": {"summary": "the school calendar's entries and the holiday feeds", "responses": {"200": {"description": "{timetables, noBells, makeupDays: [{key, value}], feeds: [{id, address (scheme and host only), fetched, problem, entries}], problem}"}}},
      "post": {"summary": "set an entry, or remove it with an empty value (admin); with preview, only the days it would change", "security": [{"session": [], "csrf": []}],
        "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {
          "section": {"type": "string", "enum": ["timetables", "noBells", "makeupDays"]}, "key": {"type": "string", "description": "YYYY-MM-DD, MM-DD or A~B"},
          "value": {"type": "string", "description": "a timetable's name, a reason, or a makeup day's text (周N)"},
          "preview": {"type": "boolean", "description": "write nothing; answer {changes}"}}}}}},
        "responses": {"200": {"description": "the calendar as it is now, or {changes: Changes}"}, "400": {"description": "the key or the timetable is refused (the reason in Chinese)"}}}},
    "/api/calendar/feeds": {"post": {"summary": "subscribe to a holiday feed: fetched now, then daily (admin); with preview, only what it would change", "security": [{"session": [], "csrf": []}],
      "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"url": {"type": "string", "description": "http, https or webcal"}, "preview": {"type": "boolean"}}}}}},
      "responses": {"200": {"description": "the calendar with {summary, leftOut, leftAside}, or {changes, summary, leftOut, leftAside}"}, "400": {"description": "feed-address"}, "502": {"description": "feed-unreachable"}, "422": {"description": "feed-refused: not a calendar"}, "503": {"description": "feed-busy: another feed is being fetched"}}}},
    "/api/calendar/feeds/{id}": {"delete": {"summary": "end a subscription and remove the entries it brought (admin)", "security": [{"session": [], "csrf": []}],
      "parameters": [{"name": "id", "in": "path", "required": true, "schema": {"type": "string"}}], "responses": {"200": {"description": "the calendar"}, "404": {"description": "feed-missing"}}}},
    "/api/music": {"get": {"summary": "the music library (音乐库 in the program directory)", "responses": {"200": {"description": "{folder, files: [Music]}"}}},
      "post": {"summary": "upload a music file (operator): the raw file as the body, up to 40 MiB; MP3, WMA, WAV, OGG or FLAC, checked by decoding", "security": [{"session": [], "csrf": []}],
        "parameters": [{"name": "name", "in": "query", "required": true, "schema": {"type": "string"}}, {"name": "replace", "in": "query", "schema": {"type": "string", "enum": ["1"]}}],
        "requestBody": {"content": {"application/octet-stream": {"schema": {"type": "string", "format": "binary"}}}},
        "responses": {"200": {"description": "{ok, path, seconds}"}, "400": {"description": "music-name, music-empty or music-undecodable"}, "409": {"description": "music-exists (without replace)"}, "413": {"description": "music-too-large"}}}},
    "/api/music/{name}": {"get": {"summary": "the file itself, to listen to", "parameters": [{"name": "name", "in": "path", "required": true, "schema": {"type": "string"}}], "responses": {"200": {"description": "the file"}, "404": {"description": "music-missing"}}},
      "delete": {"summary": "remove a file (operator); refused while a rule rings it", "security": [{"session": [], "csrf": []}], "parameters": [{"name": "name", "in": "path", "required": true, "schema": {"type": "string"}}],
        "responses": {"200": {"description": "removed"}, "409": {"description": "music-in-use, with rules: the rules that ring it"}}}},
    "/api/speech": {"post": {"summary": "speak a text into a file of the music library (operator); the same text, voice and speed are made once", "security": [{"session": [], "csrf": []}],
      "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"text": {"type": "string", "maxLength": 1000}, "voice": {"type": "string", "enum": ["zh", "en"], "default": "zh"}, "speed": {"type": "integer", "minimum": 80, "maximum": 300, "default": 150, "description": "words a minute"}}}}}},
      "responses": {"200": {"description": "{ok, name, path, seconds, made}: made is false when the library already had it"}, "400": {"description": "speech-voice, speech-speed or speech-refused"}}}},
    "/api/users": {"get": {"summary": "the console's users (admin)", "responses": {"200": {"description": "{users: [{name, role, lastLogin}]}"}}},
      "post": {"summary": "add a user (admin)", "security": [{"session": [], "csrf": []}],
        "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"name": {"type": "string"}, "role": {"type": "string", "enum": ["viewer", "operator", "admin"]}, "password": {"type": "string", "minLength": 10}}}}}},
        "responses": {"200": {"description": "added"}, "409": {"description": "user-exists"}}}},
    "/api/users/{name}": {"put": {"summary": "change a user's role or reset their password (admin); their sessions end", "security": [{"session": [], "csrf": []}], "parameters": [{"name": "name", "in": "path", "required": true, "schema": {"type": "string"}}],
        "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"role": {"type": "string"}, "password": {"type": "string"}}}}}},
        "responses": {"200": {"description": "changed"}, "409": {"description": "last-admin"}}},
      "delete": {"summary": "remove a user (admin); their sessions end", "security": [{"session": [], "csrf": []}], "parameters": [{"name": "name", "in": "path", "required": true, "schema": {"type": "string"}}],
        "responses": {"200": {"description": "removed"}, "409": {"description": "last-admin"}}}},
    "/api/password": {"post": {"summary": "change your own password: your other sessions end, this one gets a new cookie and CSRF token", "security": [{"session": [], "csrf": []}],
      "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"current": {"type": "string"}, "password": {"type": "string", "minLength": 10}}}}}},
      "responses": {"200": {"description": "{ok, csrf}"}, "403": {"description": "wrong-current-password"}}}},
    "/api/campus": {"get": {"summary": "this copy's part in a campus and, on the office, the buildings", "responses": {"200": {"description": "{role, connected, buildings}"}}}},
    "/api/outputs": {"get": {"summary": "the sound server's outputs a rule may ring on", "responses": {"200": {"description": "a list", "content": {"application/json": {"schema": {"type": "array", "items": {"$ref": "#/components/schemas/Output"}}}}}}}},
    "/api/run": {"post": {"summary": "run or stop the system (operator)", "security": [{"session": [], "csrf": []}], "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"on": {"type": "boolean"}}}}}}, "responses": {"200": {"description": "done"}}}},
    "/api/play": {"post": {"summary": "play a file once now (operator)", "security": [{"session": [], "csrf": []}], "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"file": {"type": "string"}}}}}}, "responses": {"200": {"description": "started"}}}},
    "/api/stop": {"post": {"summary": "stop what plays (operator)", "security": [{"session": [], "csrf": []}], "responses": {"200": {"description": "stopped"}}}},
    "/api/alarm": {"post": {"summary": "repeat a file until stopped, everywhere (operator)", "security": [{"session": [], "csrf": []}], "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"file": {"type": "string"}}}}}}, "responses": {"200": {"description": "sounding"}}}},
    "/api/lockdown": {"post": {"summary": "silence every scheduled bell until lifted (operator); survives a restart", "security": [{"session": [], "csrf": []}], "requestBody": {"content": {"application/json": {"schema": {"type": "object", "properties": {"on": {"type": "boolean"}}}}}}, "responses": {"200": {"description": "set or lifted"}}}}
  }
})JSON";
    return document;
}

} // namespace ringvale
