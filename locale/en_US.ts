<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lexmora dictionary lookup program, version </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looks words up in the dictionaries on this computer and on the web.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written by the Lexmora developers.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ArticleMaker</name>
    <message>
        <source>No translation for &lt;b&gt;%1&lt;/b&gt; was found in group &lt;b&gt;%2&lt;/b&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h3 align=&quot;center&quot;&gt;Welcome to &lt;b&gt;Lexmora&lt;/b&gt;!&lt;/h3&gt;&lt;p&gt;To start working with the program, first visit &lt;b&gt;Edit|Dictionaries&lt;/b&gt; to add some directory paths where to search for the dictionary files, set up various Wikipedia sites or other sources, adjust dictionary order or create dictionary groups.&lt;p&gt;And then you&apos;re ready to look up your words! You can do that in this window by using a pane to the left, or you can &lt;a href=&quot;Working with popup&quot;&gt;look up words from other active applications&lt;/a&gt;. &lt;p&gt;To customize program, check out the available preferences at &lt;b&gt;Edit|Preferences&lt;/b&gt;. All settings there have tooltips, be sure to read them if you are in doubt about anything.&lt;p&gt;Should you need further help, have any questions, suggestions or just wonder what the others think, you are welcome at the program&apos;s &lt;a href=&quot;%1forum/&quot;&gt;forum&lt;/a&gt;.&lt;p&gt;Check program&apos;s &lt;a href=&quot;%1&quot;&gt;website&lt;/a&gt; for the updates. &lt;p&gt;(c) The Lexmora developers. Licensed under the GNU General Public License, version 3 or later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working with popup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h3 align=&quot;center&quot;&gt;Working with the popup&lt;/h3&gt;To look up words from other active applications, you would need to first activate the &lt;i&gt;&quot;Scan popup functionality&quot;&lt;/i&gt; in &lt;b&gt;Preferences&lt;/b&gt;, and then enable it at any time either by triggering the &apos;Popup&apos; icon above, or by clicking the tray icon down below with your right mouse button and choosing so in the menu you&apos;ve popped. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Then just select any word you want to look up in another application by your mouse (double-click it or swipe it with mouse with the button pressed), and a window would pop up which would describe the word to you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ArticleRequest</name>
    <message>
        <source>From </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Query error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close words: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ArticleView</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Case Sensitive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The referenced resource doesn&apos;t exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The referenced resource failed to download.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to run a player to play sound file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The resource %1 is not a picture, sound, video or PDF file. Open it with the program your desktop chooses?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create temporary file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to auto-open resource file, try opening manually: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Link in New &amp;Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Look up &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look up &quot;%1&quot; in &amp;New Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look up &quot;%1&quot; in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look up &quot;%1&quot; in %2 in &amp;New Tab</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigError</name>
    <message>
        <source>Can&apos;t use home directory to store Lexmora preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t use index directory to store Lexmora index files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t read the configuration file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t read the configuration file:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t write the configuration file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t write the configuration file:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration file is malformed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration file is malformed:
%1

Correct it, or move it elsewhere to start Lexmora with a new configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error with the program&apos;s configuration</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DictGroupWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group icon:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DictListModel</name>
    <message>
        <source>%1 entries</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditDictionaries</name>
    <message>
        <source>Dictionaries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sources</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Dictionaries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sources changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some sources were changed. Would you like to accept the changes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GermanTranslit</name>
    <message>
        <source>German Transliteration</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GroupComboBox</name>
    <message>
        <source>Choose a Group (Alt+G)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Groups</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictionaries available:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add selected dictionaries to group (Ins)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove selected dictionaries from group (Del)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groups:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new dictionary group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename current dictionary group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re&amp;name group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove current dictionary group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove all dictionary groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove all groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag&amp;drop dictionaries to and from the groups, move them inside the groups, reorder the groups using your mouse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give a name for the new group:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give a new name for the group:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove the group &lt;b&gt;%1&lt;/b&gt;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove all the groups?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Hunspell</name>
    <message>
        <source>Spelling suggestions: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Morphology</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HunspellDictsModel</name>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Initializing</name>
    <message>
        <source>Lexmora - Initializing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please wait while indexing dictionary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictionary Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>Afar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abkhazian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avestan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afrikaans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Akan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amharic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aragonese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assamese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avaric</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aymara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Azerbaijani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bashkir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belarusian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bihari</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bislama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bambara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bengali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tibetan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Breton</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bosnian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catalan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chechen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chamorro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corsican</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czech</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Church Slavic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chuvash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welsh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Danish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Divehi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dzongkha</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ewe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Greek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Esperanto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Basque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fulah</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fijian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faroese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Western Frisian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Irish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scottish Gaelic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Galician</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guarani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gujarati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hausa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hindi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hiri Motu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haitian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Armenian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Herero</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interlingua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interlingue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Igbo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sichuan Yi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inupiaq</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ido</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icelandic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inuktitut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Javanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Georgian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kongo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kikuyu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwanyama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kazakh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kalaallisut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Khmer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kannada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kanuri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kashmiri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kurdish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Komi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cornish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kirghiz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luxembourgish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ganda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limburgish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lingala</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lao</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luba-Katanga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malagasy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marshallese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maori</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Macedonian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malayalam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mongolian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marathi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maltese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Burmese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nauru</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Norwegian Bokmal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>North Ndebele</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nepali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ndonga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Norwegian Nynorsk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>South Ndebele</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navajo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chichewa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Occitan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ojibwa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oromo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oriya</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ossetian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panjabi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pashto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quechua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raeto-Romance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kirundi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kinyarwanda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sanskrit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sardinian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sindhi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Northern Sami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sango</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serbo-Croatian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sinhala</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slovenian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Samoan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Somali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Albanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serbian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Southern Sotho</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sundanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swahili</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tamil</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Telugu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tajik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tigrinya</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkmen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tagalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tswana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tonga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tsonga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tatar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Twi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tahitian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uighur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Urdu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uzbek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Venda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volapuk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Walloon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wolof</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xhosa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yiddish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yoruba</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zhuang</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zulu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoadDictionaries</name>
    <message>
        <source>Error loading dictionaries</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Lexmora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Pane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Dictionaries...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Homepage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Lexmora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit from application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Forum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close To Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimizes the window to tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+F4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save Article</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Article</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page Set&amp;up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rescan Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+F5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look up in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Popup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pronounce Word (Alt+S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;Main Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dictionaries, %2 articles, %3 words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WARNING: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Article</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No printer is available. Please install one first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Article As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Html files (*.html *.htm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t save article: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look up:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to initialize hotkeys monitoring mechanism.&lt;br&gt;Make sure your XServer has RECORD extension turned on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Release Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version &lt;b&gt;%1&lt;/b&gt; of Lexmora is now available for download.&lt;br&gt;Click &lt;b&gt;Download&lt;/b&gt; to get to the download page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip This Release</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to register hotkeys: %1.&lt;br&gt;Make sure that no other program uses them and that the keyboard has their keys.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MediaWiki::MediaWikiDataRequestSlots</name>
    <message>
        <source>XML parse error: %1 at %2,%3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MediaWiki::MediaWikiWordSearchRequestSlots</name>
    <message>
        <source>XML parse error: %1 at %2,%3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MediaWikisModel</name>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrderAndProps</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictionary order:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inactive (disabled) dictionaries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictionary information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total articles:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total words:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translates from:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translates to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files comprising this dictionary:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust the order by dragging and dropping items in it. Drop dictionaries to the inactive group to disable their use.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PathsModel</name>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recursive</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tabbed browsing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normally, opening a new tab switches to it immediately.
With this on however, new tabs will be opened without
switching to them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open new tabs in background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With this on, new tabs are opened just after the
current, active one. Otherwise they are added to
be the last ones.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open new tabs after the current one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When enabled, an icon appears in the sytem tray area which can be used
to open main window and perform other tasks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable system tray icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With this on, the application starts directly to system tray without showing
its main window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start to system tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With this on, an attempt to close main window would hide it instead of closing
the application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close to system tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically starts Lexmora after operation system bootup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start with system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface language:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display style:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Scan Popup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When enabled, a translation popup window would be shown each time
you point your mouse on any word on the screen (Windows) or select
any word with mouse (Linux). When enabled, you can switch it on and
off from main window or tray icon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable scan popup functionality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chooses whether the scan popup mode is on by default nor not. If checked,
the program would always start with the scan popup active.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start with scan popup turned on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With this enabled, the popup would only show up if all chosen keys are
in the pressed state when the word selection changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only show popup when all selected keys are kept pressed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windows key or Meta key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Win/Meta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Alt only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Alt only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Ctrl only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Ctrl only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Shift only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Shift only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normally, in order to activate a popup you have to
maintain the chosen keys pressed while you select
a word. With this enabled, the chosen keys may also
be pressed shorty after the selection is done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys may also be pressed afterwards, within</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To avoid false positives, the keys are only monitored
after the selection&apos;s done for a limited amount of
seconds, which is specified here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>secs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the following hotkey to show or hide the main window:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the following hotkey to translate a word from clipboard:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hotkeys are global and work from any program and within any context as long as Lexmora is running in background.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-pronounce words in main window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-pronounce words in scan popup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program to play audio files:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable if you wish to use a proxy server
for all program&apos;s network requests.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use proxy server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When this is enabled, the program periodically
checks if a new, updated version of Lexmora
is available for download. If it is so, the program
informs the user about it and prompts to open a
download page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for new program releases periodically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lingvo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changing Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart the program to apply the language change.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Romaji</name>
    <message>
        <source>Hepburn Romaji for Hiragana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hepburn Romaji for Katakana</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RussianTranslit</name>
    <message>
        <source>Russian Transliteration</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanPopup</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>word</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List Matches (Alt+M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt+M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pronounce Word (Alt+S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt+S</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SoundDirsModel</name>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Sources</name>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paths to search for the dictionary files:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re&amp;scan now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound Dirs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make dictionaries from bunches of audiofiles by adding paths here:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Morphology</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path to a directory with Hunspell/Myspell dictionaries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Change...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available morphology dictionaries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each morphology dictionary appears as a
separate auxiliary dictionary which
provides stem words for searches and
spelling suggestions for mistyped words.
Add appropriate dictionaries to the bottoms
of the appropriate groups to use them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wikipedia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wikipedia (MediaWiki) sites:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Websites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any websites. A string %LXWORD% will be replaced with the query word:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alternatively, use %LX1251% for CP1251, %LXISO1% for ISO 8859-1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transliteration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian transliteration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German transliteration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enables to use the Latin alphabet to write the Japanese language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese Romaji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Systems:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The most widely used method of transcription of Japanese,
based on English phonology</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hepburn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The most regular system, having a one-to-one relation to the
kana writing systems. Standardized as ISO 3602

Not implemented yet in Lexmora.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nihon-shiki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Based on Nihon-shiki system, but modified for modern standard Japanese.
Standardized as ISO 3602

Not implemented yet in Lexmora.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kunrei-shiki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syllabaries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hiragana Japanese syllabary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hiragana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Katakana Japanese syllabary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Katakana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove directory &lt;b&gt;%1&lt;/b&gt; from the list?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove site &lt;b&gt;%1&lt;/b&gt; from the list?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebSitesModel</name>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WordFinder</name>
    <message>
        <source>Failed to query some dictionaries.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
