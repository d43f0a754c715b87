#NAME	"Sample «DSL» dictionary"
#INDEX_LANGUAGE	"English"
#CONTENTS_LANGUAGE	"GermanNewSpelling"
#COMMENT	"Written by hand; generate.sh derives the encoded copies beside it."

apple
	[m1][b]apple[/b] [p]n.[/p] [t]'0p1l[/t][/m]
	[m2]1) [trn]Apfel[/trn] [com](the fruit)[/com][/m]
	[m3][*][ex][lang id=1031]ein ~ am Tag[/lang] – an ~ a day[/ex][/*][/m]
	[m2]2) [c]Apfelbaum[/c], [c blue][i]selten[/i][/c][/m]
	[m1]See also <<pear>> and [ref]apple tree[/ref].[/m]
	[m1][s]apple.wav[/s] [s]apple.png[/s] [s]notes.txt[/s][/m]
colo(u)r
~ful
	[m1][b]colo(u)r[/b] [p]adj.[/p] [!trs]Farbe[/!trs][/m]
	[m1]H[sub]2[/sub]O, E=mc[sup]2[/sup], [u]under[/u] [']o[/'] {{a comment}}text[/m]

{to }go
	[m1]gehen; [p]lit.[/p] wandeln; [url]https://example.org/go[/url][/m]
\[sic\]
	[m1]so \[im Original\]\ \~ 100 °C ± 5 µm[/m]
pear
pears
	[m1][b]pear[/b] [p]n.[/p] – Birne[/m]
	[m0]§ 2 © «quote» € 3[/m]

