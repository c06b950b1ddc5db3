#!/usr/bin/env bash
# Fails when a library source includes a header of a higher layer:
#   registry -> {mpeg, containers} -> {audio, video, image, playlist, misc} -> frame -> platform
# Folders of one layer may include each other; tools, tests, fuzz and bench sit above all.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
    case "$1" in
        platform) echo 0 ;;
        frame) echo 1 ;;
        audio | video | image | playlist | misc) echo 2 ;;
        mpeg | containers) echo 3 ;;
        registry) echo 4 ;;
        *) echo 9 ;;
    esac
}

status=0
while IFS= read -r file; do
    from=${file%%/*}
    from_rank=$(rank "$from")
    while IFS= read -r target; do
        to=${target%%/*}
        to_rank=$(rank "$to")
        [ "$to_rank" = 9 ] && continue
        if [ "$to_rank" -gt "$from_rank" ]; then
            echo "layers: $file includes $target ($from must not depend on $to)" >&2
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'platform/*' 'frame/*' 'audio/*' 'video/*' 'image/*' 'playlist/*' 'misc/*' \
    'mpeg/*' 'containers/*' 'registry/*' | grep -E '\.(h|cpp)$')
[ "$status" = 0 ] && echo "layers: no include runs upwards"
exit "$status"
