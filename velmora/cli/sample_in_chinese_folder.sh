# Sourced by the sample tests, with $sample set: the sample copied under a Chinese name
# ("$folder/试验 备份.rcp") into a folder whose name has spaces and Chinese characters, in a scratch
# folder that becomes the current one and goes when the test ends. fail() counts failures by the
# locale in $locale; run() runs a command in that locale. C.UTF-8 gives Wine its default code page
# (1252), zh_CN.UTF-8 a Chinese one (936); the host's locale must be UTF-8 in both, or Wine itself
# garbles the name before the program sees it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folder="现场 数据 2026"
mkdir "$scratch/$folder"
cp "$sample" "$scratch/$folder/试验 备份.rcp"
cd "$scratch"

locales="C.UTF-8 zh_CN.UTF-8"
failures=0
fail() {
  echo "FAIL ($locale): $*"
  failures=$((failures + 1))
}
run() { env -u LC_ALL -u LC_CTYPE LANG="$locale" "$@"; }
