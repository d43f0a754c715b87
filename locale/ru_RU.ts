<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Lexmora dictionary lookup program, version </source>
        <translation>Lexmora — программа поиска слов в словарях, версия </translation>
    </message>
    <message>
        <source>Looks words up in the dictionaries on this computer and on the web.</source>
        <translation>Ищет слова в словарях на этом компьютере и в сети.</translation>
    </message>
    <message>
        <source>Written by the Lexmora developers.</source>
        <translation>Написана разработчиками Lexmora.</translation>
    </message>
</context>
<context>
    <name>ArticleMaker</name>
    <message>
        <source>No translation for &lt;b&gt;%1&lt;/b&gt; was found in group &lt;b&gt;%2&lt;/b&gt;.</source>
        <translation>В группе &lt;b&gt;%2&lt;/b&gt; перевод слова &lt;b&gt;%1&lt;/b&gt; не найден.</translation>
    </message>
    <message>
        <source>Welcome!</source>
        <translation>Добро пожаловать!</translation>
    </message>
    <message>
        <source>&lt;h3 align=&quot;center&quot;&gt;Welcome to &lt;b&gt;Lexmora&lt;/b&gt;!&lt;/h3&gt;&lt;p&gt;To start working with the program, first visit &lt;b&gt;Edit|Dictionaries&lt;/b&gt; to add some directory paths where to search for the dictionary files, set up various Wikipedia sites or other sources, adjust dictionary order or create dictionary groups.&lt;p&gt;And then you&apos;re ready to look up your words! You can do that in this window by using a pane to the left, or you can &lt;a href=&quot;Working with popup&quot;&gt;look up words from other active applications&lt;/a&gt;. &lt;p&gt;To customize program, check out the available preferences at &lt;b&gt;Edit|Preferences&lt;/b&gt;. All settings there have tooltips, be sure to read them if you are in doubt about anything.&lt;p&gt;Should you need further help, have any questions, suggestions or just wonder what the others think, you are welcome at the program&apos;s &lt;a href=&quot;%1forum/&quot;&gt;forum&lt;/a&gt;.&lt;p&gt;Check program&apos;s &lt;a href=&quot;%1&quot;&gt;website&lt;/a&gt; for the updates. &lt;p&gt;(c) The Lexmora developers. Licensed under the GNU General Public License, version 3 or later.</source>
        <translation>&lt;h3 align=&quot;center&quot;&gt;Добро пожаловать в &lt;b&gt;Lexmora&lt;/b&gt;!&lt;/h3&gt;&lt;p&gt;Чтобы начать работу, откройте &lt;b&gt;Правка|Словари&lt;/b&gt;: добавьте папки, в которых программа будет искать файлы словарей, подключите сайты Википедии и другие источники, задайте порядок словарей или составьте из них группы.&lt;p&gt;Вот и всё — можно искать слова! Слово вводится в панели слева; кроме того, можно &lt;a href=&quot;Работа со всплывающим окном&quot;&gt;переводить слова прямо из других программ&lt;/a&gt;. &lt;p&gt;Настроить программу под себя можно в &lt;b&gt;Правка|Настройки&lt;/b&gt;. У каждого параметра там есть всплывающая подсказка — прочтите её, если в чём-то сомневаетесь.&lt;p&gt;Если вам нужна помощь, есть вопросы или предложения или просто интересно, что думают другие, приходите на &lt;a href=&quot;%1forum/&quot;&gt;форум&lt;/a&gt; программы.&lt;p&gt;Новые версии ищите на &lt;a href=&quot;%1&quot;&gt;сайте&lt;/a&gt; программы. &lt;p&gt;© Разработчики Lexmora. Распространяется на условиях GNU General Public License версии 3 или любой более поздней версии.</translation>
    </message>
    <message>
        <source>Working with popup</source>
        <translation>Работа со всплывающим окном</translation>
    </message>
    <message>
        <source>&lt;h3 align=&quot;center&quot;&gt;Working with the popup&lt;/h3&gt;To look up words from other active applications, you would need to first activate the &lt;i&gt;&quot;Scan popup functionality&quot;&lt;/i&gt; in &lt;b&gt;Preferences&lt;/b&gt;, and then enable it at any time either by triggering the &apos;Popup&apos; icon above, or by clicking the tray icon down below with your right mouse button and choosing so in the menu you&apos;ve popped. </source>
        <translation>&lt;h3 align=&quot;center&quot;&gt;Работа со всплывающим окном&lt;/h3&gt;Чтобы переводить слова из других программ, сначала включите в &lt;b&gt;Настройках&lt;/b&gt; параметр &lt;i&gt;«Включить всплывающее окно»&lt;/i&gt;. После этого всплывающее окно можно в любой момент включить кнопкой «Всплывающее окно» на панели инструментов вверху или щелчком правой кнопки мыши по значку программы в трее, выбрав этот пункт в появившемся меню. </translation>
    </message>
    <message>
        <source>Then just select any word you want to look up in another application by your mouse (double-click it or swipe it with mouse with the button pressed), and a window would pop up which would describe the word to you.</source>
        <translation>Затем просто выделите мышью нужное слово в любой другой программе (дважды щёлкните по нему или проведите по нему мышью с нажатой кнопкой) — и появится окно с переводом этого слова.</translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation>(без названия)</translation>
    </message>
</context>
<context>
    <name>ArticleRequest</name>
    <message>
        <source>From </source>
        <translation>Из словаря </translation>
    </message>
    <message>
        <source>Query error: %1</source>
        <translation>Ошибка запроса: %1</translation>
    </message>
    <message>
        <source>Close words: </source>
        <translation>Похожие слова: </translation>
    </message>
</context>
<context>
    <name>ArticleView</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Найти:</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>&amp;Предыдущее</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Следующее</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Ctrl+G</translation>
    </message>
    <message>
        <source>&amp;Case Sensitive</source>
        <translation>&amp;С учётом регистра</translation>
    </message>
    <message>
        <source>The referenced resource doesn&apos;t exist.</source>
        <translation>Ресурс, на который указывает ссылка, не существует.</translation>
    </message>
    <message>
        <source>The referenced resource failed to download.</source>
        <translation>Не удалось загрузить ресурс, на который указывает ссылка.</translation>
    </message>
    <message>
        <source>Failed to run a player to play sound file: %1</source>
        <translation>Не удалось запустить проигрыватель для звукового файла: %1</translation>
    </message>
    <message>
        <source>The resource %1 is not a picture, sound, video or PDF file. Open it with the program your desktop chooses?</source>
        <translation>Ресурс %1 не является изображением, звуком, видео или файлом PDF. Открыть его в программе, которую выберет рабочий стол?</translation>
    </message>
    <message>
        <source>Failed to create temporary file.</source>
        <translation>Не удалось создать временный файл.</translation>
    </message>
    <message>
        <source>Failed to auto-open resource file, try opening manually: %1.</source>
        <translation>Не удалось автоматически открыть файл ресурса; попробуйте открыть его вручную: %1.</translation>
    </message>
    <message>
        <source>&amp;Open Link</source>
        <translation>&amp;Открыть ссылку</translation>
    </message>
    <message>
        <source>Open Link in New &amp;Tab</source>
        <translation>Открыть ссылку в новой &amp;вкладке</translation>
    </message>
    <message>
        <source>&amp;Look up &quot;%1&quot;</source>
        <translation>&amp;Найти «%1»</translation>
    </message>
    <message>
        <source>Look up &quot;%1&quot; in &amp;New Tab</source>
        <translation>Найти «%1» в &amp;новой вкладке</translation>
    </message>
    <message>
        <source>Look up &quot;%1&quot; in %2</source>
        <translation>Найти «%1» в группе «%2»</translation>
    </message>
    <message>
        <source>Look up &quot;%1&quot; in %2 in &amp;New Tab</source>
        <translation>Найти «%1» в группе «%2» в &amp;новой вкладке</translation>
    </message>
</context>
<context>
    <name>ConfigError</name>
    <message>
        <source>Can&apos;t use home directory to store Lexmora preferences</source>
        <translation>Не удаётся хранить настройки Lexmora в домашней папке</translation>
    </message>
    <message>
        <source>Can&apos;t use index directory to store Lexmora index files</source>
        <translation>Не удаётся хранить индексы словарей Lexmora в папке индексов</translation>
    </message>
    <message>
        <source>Can&apos;t read the configuration file</source>
        <translation>Не удаётся прочитать файл настроек</translation>
    </message>
    <message>
        <source>Can&apos;t read the configuration file:
%1</source>
        <translation>Не удаётся прочитать файл настроек:
%1</translation>
    </message>
    <message>
        <source>Can&apos;t write the configuration file</source>
        <translation>Не удаётся записать файл настроек</translation>
    </message>
    <message>
        <source>Can&apos;t write the configuration file:
%1</source>
        <translation>Не удаётся записать файл настроек:
%1</translation>
    </message>
    <message>
        <source>The configuration file is malformed</source>
        <translation>Файл настроек имеет неверный формат</translation>
    </message>
    <message>
        <source>The configuration file is malformed:
%1

Correct it, or move it elsewhere to start Lexmora with a new configuration.</source>
        <translation>Файл настроек имеет неверный формат:
%1

Исправьте его или переместите в другое место, чтобы запустить Lexmora с новыми настройками.</translation>
    </message>
    <message>
        <source>Error with the program&apos;s configuration</source>
        <translation>Ошибка в настройках программы</translation>
    </message>
</context>
<context>
    <name>DictGroupWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Group icon:</source>
        <translation>Значок группы:</translation>
    </message>
</context>
<context>
    <name>DictListModel</name>
    <message>
        <source>%1 entries</source>
        <translation>Записей: %1</translation>
    </message>
</context>
<context>
    <name>EditDictionaries</name>
    <message>
        <source>Dictionaries</source>
        <translation>Словари</translation>
    </message>
    <message>
        <source>&amp;Sources</source>
        <translation>&amp;Источники</translation>
    </message>
    <message>
        <source>&amp;Dictionaries</source>
        <translation>&amp;Словари</translation>
    </message>
    <message>
        <source>&amp;Groups</source>
        <translation>&amp;Группы</translation>
    </message>
    <message>
        <source>Sources changed</source>
        <translation>Источники изменены</translation>
    </message>
    <message>
        <source>Some sources were changed. Would you like to accept the changes?</source>
        <translation>Некоторые источники были изменены. Принять изменения?</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Принять</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>GermanTranslit</name>
    <message>
        <source>German Transliteration</source>
        <translation>Немецкая транслитерация</translation>
    </message>
</context>
<context>
    <name>GroupComboBox</name>
    <message>
        <source>Choose a Group (Alt+G)</source>
        <translation>Выбор группы (Alt+G)</translation>
    </message>
</context>
<context>
    <name>Groups</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Dictionaries available:</source>
        <translation>Доступные словари:</translation>
    </message>
    <message>
        <source>Add selected dictionaries to group (Ins)</source>
        <translation>Добавить выбранные словари в группу (Ins)</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>Ins</source>
        <translation>Ins</translation>
    </message>
    <message>
        <source>Remove selected dictionaries from group (Del)</source>
        <translation>Убрать выбранные словари из группы (Del)</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Groups:</source>
        <translation>Группы:</translation>
    </message>
    <message>
        <source>Create new dictionary group</source>
        <translation>Создать новую группу словарей</translation>
    </message>
    <message>
        <source>&amp;Add group</source>
        <translation>&amp;Добавить группу</translation>
    </message>
    <message>
        <source>Rename current dictionary group</source>
        <translation>Переименовать текущую группу словарей</translation>
    </message>
    <message>
        <source>Re&amp;name group</source>
        <translation>&amp;Переименовать группу</translation>
    </message>
    <message>
        <source>Remove current dictionary group</source>
        <translation>Удалить текущую группу словарей</translation>
    </message>
    <message>
        <source>&amp;Remove group</source>
        <translation>&amp;Удалить группу</translation>
    </message>
    <message>
        <source>Remove all dictionary groups</source>
        <translation>Удалить все группы словарей</translation>
    </message>
    <message>
        <source>Remove all groups</source>
        <translation>Удалить все группы</translation>
    </message>
    <message>
        <source>Drag&amp;drop dictionaries to and from the groups, move them inside the groups, reorder the groups using your mouse.</source>
        <translation>Мышью (drag&amp;drop) переносите словари в группы и из групп, меняйте их порядок внутри групп и порядок самих групп.</translation>
    </message>
    <message>
        <source>Add group</source>
        <translation>Добавление группы</translation>
    </message>
    <message>
        <source>Give a name for the new group:</source>
        <translation>Введите название новой группы:</translation>
    </message>
    <message>
        <source>Rename group</source>
        <translation>Переименование группы</translation>
    </message>
    <message>
        <source>Give a new name for the group:</source>
        <translation>Введите новое название группы:</translation>
    </message>
    <message>
        <source>Are you sure you want to remove the group &lt;b&gt;%1&lt;/b&gt;?</source>
        <translation>Удалить группу &lt;b&gt;%1&lt;/b&gt;?</translation>
    </message>
    <message>
        <source>Remove group</source>
        <translation>Удаление группы</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all the groups?</source>
        <translation>Удалить все группы?</translation>
    </message>
</context>
<context>
    <name>Hunspell</name>
    <message>
        <source>Spelling suggestions: </source>
        <translation>Варианты написания: </translation>
    </message>
    <message>
        <source>%1 Morphology</source>
        <translation>Морфология: %1</translation>
    </message>
</context>
<context>
    <name>HunspellDictsModel</name>
    <message>
        <source>Enabled</source>
        <translation>Включён</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
</context>
<context>
    <name>Initializing</name>
    <message>
        <source>Lexmora - Initializing</source>
        <translation>Lexmora — запуск</translation>
    </message>
    <message>
        <source>Please wait while indexing dictionary</source>
        <translation>Подождите, идёт индексация словаря</translation>
    </message>
    <message>
        <source>Dictionary Name</source>
        <translation>Название словаря</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Подождите...</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>Afar</source>
        <translation>Афарский</translation>
    </message>
    <message>
        <source>Abkhazian</source>
        <translation>Абхазский</translation>
    </message>
    <message>
        <source>Avestan</source>
        <translation>Авестийский</translation>
    </message>
    <message>
        <source>Afrikaans</source>
        <translation>Африкаанс</translation>
    </message>
    <message>
        <source>Akan</source>
        <translation>Акан</translation>
    </message>
    <message>
        <source>Amharic</source>
        <translation>Амхарский</translation>
    </message>
    <message>
        <source>Aragonese</source>
        <translation>Арагонский</translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation>Арабский</translation>
    </message>
    <message>
        <source>Assamese</source>
        <translation>Ассамский</translation>
    </message>
    <message>
        <source>Avaric</source>
        <translation>Аварский</translation>
    </message>
    <message>
        <source>Aymara</source>
        <translation>Аймара</translation>
    </message>
    <message>
        <source>Azerbaijani</source>
        <translation>Азербайджанский</translation>
    </message>
    <message>
        <source>Bashkir</source>
        <translation>Башкирский</translation>
    </message>
    <message>
        <source>Belarusian</source>
        <translation>Белорусский</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Болгарский</translation>
    </message>
    <message>
        <source>Bihari</source>
        <translation>Бихари</translation>
    </message>
    <message>
        <source>Bislama</source>
        <translation>Бислама</translation>
    </message>
    <message>
        <source>Bambara</source>
        <translation>Бамбара</translation>
    </message>
    <message>
        <source>Bengali</source>
        <translation>Бенгальский</translation>
    </message>
    <message>
        <source>Tibetan</source>
        <translation>Тибетский</translation>
    </message>
    <message>
        <source>Breton</source>
        <translation>Бретонский</translation>
    </message>
    <message>
        <source>Bosnian</source>
        <translation>Боснийский</translation>
    </message>
    <message>
        <source>Catalan</source>
        <translation>Каталанский</translation>
    </message>
    <message>
        <source>Chechen</source>
        <translation>Чеченский</translation>
    </message>
    <message>
        <source>Chamorro</source>
        <translation>Чаморро</translation>
    </message>
    <message>
        <source>Corsican</source>
        <translation>Корсиканский</translation>
    </message>
    <message>
        <source>Cree</source>
        <translation>Кри</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Чешский</translation>
    </message>
    <message>
        <source>Church Slavic</source>
        <translation>Церковнославянский</translation>
    </message>
    <message>
        <source>Chuvash</source>
        <translation>Чувашский</translation>
    </message>
    <message>
        <source>Welsh</source>
        <translation>Валлийский</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>Датский</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Немецкий</translation>
    </message>
    <message>
        <source>Divehi</source>
        <translation>Мальдивский</translation>
    </message>
    <message>
        <source>Dzongkha</source>
        <translation>Дзонг-кэ</translation>
    </message>
    <message>
        <source>Ewe</source>
        <translation>Эве</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>Греческий</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>Esperanto</source>
        <translation>Эсперанто</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Испанский</translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation>Эстонский</translation>
    </message>
    <message>
        <source>Basque</source>
        <translation>Баскский</translation>
    </message>
    <message>
        <source>Persian</source>
        <translation>Персидский</translation>
    </message>
    <message>
        <source>Fulah</source>
        <translation>Фула</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>Финский</translation>
    </message>
    <message>
        <source>Fijian</source>
        <translation>Фиджийский</translation>
    </message>
    <message>
        <source>Faroese</source>
        <translation>Фарерский</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Французский</translation>
    </message>
    <message>
        <source>Western Frisian</source>
        <translation>Западнофризский</translation>
    </message>
    <message>
        <source>Irish</source>
        <translation>Ирландский</translation>
    </message>
    <message>
        <source>Scottish Gaelic</source>
        <translation>Шотландский гэльский</translation>
    </message>
    <message>
        <source>Galician</source>
        <translation>Галисийский</translation>
    </message>
    <message>
        <source>Guarani</source>
        <translation>Гуарани</translation>
    </message>
    <message>
        <source>Gujarati</source>
        <translation>Гуджарати</translation>
    </message>
    <message>
        <source>Manx</source>
        <translation>Мэнский</translation>
    </message>
    <message>
        <source>Hausa</source>
        <translation>Хауса</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>Иврит</translation>
    </message>
    <message>
        <source>Hindi</source>
        <translation>Хинди</translation>
    </message>
    <message>
        <source>Hiri Motu</source>
        <translation>Хири-моту</translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation>Хорватский</translation>
    </message>
    <message>
        <source>Haitian</source>
        <translation>Гаитянский</translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation>Венгерский</translation>
    </message>
    <message>
        <source>Armenian</source>
        <translation>Армянский</translation>
    </message>
    <message>
        <source>Herero</source>
        <translation>Гереро</translation>
    </message>
    <message>
        <source>Interlingua</source>
        <translation>Интерлингва</translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation>Индонезийский</translation>
    </message>
    <message>
        <source>Interlingue</source>
        <translation>Интерлингве</translation>
    </message>
    <message>
        <source>Igbo</source>
        <translation>Игбо</translation>
    </message>
    <message>
        <source>Sichuan Yi</source>
        <translation>Сычуаньский и</translation>
    </message>
    <message>
        <source>Inupiaq</source>
        <translation>Инупиак</translation>
    </message>
    <message>
        <source>Ido</source>
        <translation>Идо</translation>
    </message>
    <message>
        <source>Icelandic</source>
        <translation>Исландский</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Итальянский</translation>
    </message>
    <message>
        <source>Inuktitut</source>
        <translation>Инуктитут</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Японский</translation>
    </message>
    <message>
        <source>Javanese</source>
        <translation>Яванский</translation>
    </message>
    <message>
        <source>Georgian</source>
        <translation>Грузинский</translation>
    </message>
    <message>
        <source>Kongo</source>
        <translation>Конго</translation>
    </message>
    <message>
        <source>Kikuyu</source>
        <translation>Кикуйю</translation>
    </message>
    <message>
        <source>Kwanyama</source>
        <translation>Кваньяма</translation>
    </message>
    <message>
        <source>Kazakh</source>
        <translation>Казахский</translation>
    </message>
    <message>
        <source>Kalaallisut</source>
        <translation>Гренландский</translation>
    </message>
    <message>
        <source>Khmer</source>
        <translation>Кхмерский</translation>
    </message>
    <message>
        <source>Kannada</source>
        <translation>Каннада</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Корейский</translation>
    </message>
    <message>
        <source>Kanuri</source>
        <translation>Канури</translation>
    </message>
    <message>
        <source>Kashmiri</source>
        <translation>Кашмири</translation>
    </message>
    <message>
        <source>Kurdish</source>
        <translation>Курдский</translation>
    </message>
    <message>
        <source>Komi</source>
        <translation>Коми</translation>
    </message>
    <message>
        <source>Cornish</source>
        <translation>Корнский</translation>
    </message>
    <message>
        <source>Kirghiz</source>
        <translation>Киргизский</translation>
    </message>
    <message>
        <source>Latin</source>
        <translation>Латинский</translation>
    </message>
    <message>
        <source>Luxembourgish</source>
        <translation>Люксембургский</translation>
    </message>
    <message>
        <source>Ganda</source>
        <translation>Ганда</translation>
    </message>
    <message>
        <source>Limburgish</source>
        <translation>Лимбургский</translation>
    </message>
    <message>
        <source>Lingala</source>
        <translation>Лингала</translation>
    </message>
    <message>
        <source>Lao</source>
        <translation>Лаосский</translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation>Литовский</translation>
    </message>
    <message>
        <source>Luba-Katanga</source>
        <translation>Луба-катанга</translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation>Латышский</translation>
    </message>
    <message>
        <source>Malagasy</source>
        <translation>Малагасийский</translation>
    </message>
    <message>
        <source>Marshallese</source>
        <translation>Маршалльский</translation>
    </message>
    <message>
        <source>Maori</source>
        <translation>Маори</translation>
    </message>
    <message>
        <source>Macedonian</source>
        <translation>Македонский</translation>
    </message>
    <message>
        <source>Malayalam</source>
        <translation>Малаялам</translation>
    </message>
    <message>
        <source>Mongolian</source>
        <translation>Монгольский</translation>
    </message>
    <message>
        <source>Marathi</source>
        <translation>Маратхи</translation>
    </message>
    <message>
        <source>Malay</source>
        <translation>Малайский</translation>
    </message>
    <message>
        <source>Maltese</source>
        <translation>Мальтийский</translation>
    </message>
    <message>
        <source>Burmese</source>
        <translation>Бирманский</translation>
    </message>
    <message>
        <source>Nauru</source>
        <translation>Науру</translation>
    </message>
    <message>
        <source>Norwegian Bokmal</source>
        <translation>Норвежский букмол</translation>
    </message>
    <message>
        <source>North Ndebele</source>
        <translation>Северный ндебеле</translation>
    </message>
    <message>
        <source>Nepali</source>
        <translation>Непальский</translation>
    </message>
    <message>
        <source>Ndonga</source>
        <translation>Ндонга</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Нидерландский</translation>
    </message>
    <message>
        <source>Norwegian Nynorsk</source>
        <translation>Норвежский нюнорск</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>Норвежский</translation>
    </message>
    <message>
        <source>South Ndebele</source>
        <translation>Южный ндебеле</translation>
    </message>
    <message>
        <source>Navajo</source>
        <translation>Навахо</translation>
    </message>
    <message>
        <source>Chichewa</source>
        <translation>Чичева</translation>
    </message>
    <message>
        <source>Occitan</source>
        <translation>Окситанский</translation>
    </message>
    <message>
        <source>Ojibwa</source>
        <translation>Оджибве</translation>
    </message>
    <message>
        <source>Oromo</source>
        <translation>Оромо</translation>
    </message>
    <message>
        <source>Oriya</source>
        <translation>Ория</translation>
    </message>
    <message>
        <source>Ossetian</source>
        <translation>Осетинский</translation>
    </message>
    <message>
        <source>Panjabi</source>
        <translation>Панджаби</translation>
    </message>
    <message>
        <source>Pali</source>
        <translation>Пали</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Польский</translation>
    </message>
    <message>
        <source>Pashto</source>
        <translation>Пушту</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Португальский</translation>
    </message>
    <message>
        <source>Quechua</source>
        <translation>Кечуа</translation>
    </message>
    <message>
        <source>Raeto-Romance</source>
        <translation>Ретороманский</translation>
    </message>
    <message>
        <source>Kirundi</source>
        <translation>Рунди</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>Румынский</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Kinyarwanda</source>
        <translation>Руанда</translation>
    </message>
    <message>
        <source>Sanskrit</source>
        <translation>Санскрит</translation>
    </message>
    <message>
        <source>Sardinian</source>
        <translation>Сардинский</translation>
    </message>
    <message>
        <source>Sindhi</source>
        <translation>Синдхи</translation>
    </message>
    <message>
        <source>Northern Sami</source>
        <translation>Северносаамский</translation>
    </message>
    <message>
        <source>Sango</source>
        <translation>Санго</translation>
    </message>
    <message>
        <source>Serbo-Croatian</source>
        <translation>Сербохорватский</translation>
    </message>
    <message>
        <source>Sinhala</source>
        <translation>Сингальский</translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation>Словацкий</translation>
    </message>
    <message>
        <source>Slovenian</source>
        <translation>Словенский</translation>
    </message>
    <message>
        <source>Samoan</source>
        <translation>Самоанский</translation>
    </message>
    <message>
        <source>Shona</source>
        <translation>Шона</translation>
    </message>
    <message>
        <source>Somali</source>
        <translation>Сомали</translation>
    </message>
    <message>
        <source>Albanian</source>
        <translation>Албанский</translation>
    </message>
    <message>
        <source>Serbian</source>
        <translation>Сербский</translation>
    </message>
    <message>
        <source>Swati</source>
        <translation>Свази</translation>
    </message>
    <message>
        <source>Southern Sotho</source>
        <translation>Южный сото</translation>
    </message>
    <message>
        <source>Sundanese</source>
        <translation>Сунданский</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>Шведский</translation>
    </message>
    <message>
        <source>Swahili</source>
        <translation>Суахили</translation>
    </message>
    <message>
        <source>Tamil</source>
        <translation>Тамильский</translation>
    </message>
    <message>
        <source>Telugu</source>
        <translation>Телугу</translation>
    </message>
    <message>
        <source>Tajik</source>
        <translation>Таджикский</translation>
    </message>
    <message>
        <source>Thai</source>
        <translation>Тайский</translation>
    </message>
    <message>
        <source>Tigrinya</source>
        <translation>Тигринья</translation>
    </message>
    <message>
        <source>Turkmen</source>
        <translation>Туркменский</translation>
    </message>
    <message>
        <source>Tagalog</source>
        <translation>Тагальский</translation>
    </message>
    <message>
        <source>Tswana</source>
        <translation>Тсвана</translation>
    </message>
    <message>
        <source>Tonga</source>
        <translation>Тонганский</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>Турецкий</translation>
    </message>
    <message>
        <source>Tsonga</source>
        <translation>Тсонга</translation>
    </message>
    <message>
        <source>Tatar</source>
        <translation>Татарский</translation>
    </message>
    <message>
        <source>Twi</source>
        <translation>Тви</translation>
    </message>
    <message>
        <source>Tahitian</source>
        <translation>Таитянский</translation>
    </message>
    <message>
        <source>Uighur</source>
        <translation>Уйгурский</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Украинский</translation>
    </message>
    <message>
        <source>Urdu</source>
        <translation>Урду</translation>
    </message>
    <message>
        <source>Uzbek</source>
        <translation>Узбекский</translation>
    </message>
    <message>
        <source>Venda</source>
        <translation>Венда</translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation>Вьетнамский</translation>
    </message>
    <message>
        <source>Volapuk</source>
        <translation>Волапюк</translation>
    </message>
    <message>
        <source>Walloon</source>
        <translation>Валлонский</translation>
    </message>
    <message>
        <source>Wolof</source>
        <translation>Волоф</translation>
    </message>
    <message>
        <source>Xhosa</source>
        <translation>Коса</translation>
    </message>
    <message>
        <source>Yiddish</source>
        <translation>Идиш</translation>
    </message>
    <message>
        <source>Yoruba</source>
        <translation>Йоруба</translation>
    </message>
    <message>
        <source>Zhuang</source>
        <translation>Чжуанский</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Китайский</translation>
    </message>
    <message>
        <source>Zulu</source>
        <translation>Зулу</translation>
    </message>
</context>
<context>
    <name>LoadDictionaries</name>
    <message>
        <source>Error loading dictionaries</source>
        <translation>Ошибка загрузки словарей</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Lexmora</source>
        <translation>Lexmora</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>Search Pane</source>
        <translation>Панель поиска</translation>
    </message>
    <message>
        <source>&amp;Dictionaries...</source>
        <translation>&amp;Словари...</translation>
    </message>
    <message>
        <source>F3</source>
        <translation>F3</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>&amp;Настройки...</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>&amp;Homepage</source>
        <translation>&amp;Домашняя страница</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;О программе</translation>
    </message>
    <message>
        <source>About Lexmora</source>
        <translation>О программе Lexmora</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Выход</translation>
    </message>
    <message>
        <source>Quit from application</source>
        <translation>Выйти из программы</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Forum</source>
        <translation>&amp;Форум</translation>
    </message>
    <message>
        <source>&amp;Close To Tray</source>
        <translation>Свернуть в &amp;трей</translation>
    </message>
    <message>
        <source>Minimizes the window to tray</source>
        <translation>Сворачивает окно в системный трей</translation>
    </message>
    <message>
        <source>Ctrl+F4</source>
        <translation>Ctrl+F4</translation>
    </message>
    <message>
        <source>&amp;Save Article</source>
        <translation>&amp;Сохранить статью</translation>
    </message>
    <message>
        <source>Save Article</source>
        <translation>Сохранить статью</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Печать</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Page Set&amp;up</source>
        <translation>Пара&amp;метры страницы</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>Предварительный просмотр</translation>
    </message>
    <message>
        <source>Rescan Files</source>
        <translation>Пересканировать файлы</translation>
    </message>
    <message>
        <source>Ctrl+F5</source>
        <translation>Ctrl+F5</translation>
    </message>
    <message>
        <source>Look up in:</source>
        <translation>Искать в:</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Навигация</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>Scan Popup</source>
        <translation>Всплывающее окно</translation>
    </message>
    <message>
        <source>Pronounce Word (Alt+S)</source>
        <translation>Произнести слово (Alt+S)</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>Normal Size</source>
        <translation>Обычный размер</translation>
    </message>
    <message>
        <source>Show &amp;Main Window</source>
        <translation>Показать &amp;главное окно</translation>
    </message>
    <message>
        <source>%1 dictionaries, %2 articles, %3 words</source>
        <translation>Словарей: %1, статей: %2, слов: %3</translation>
    </message>
    <message>
        <source>WARNING: %1</source>
        <translation>ВНИМАНИЕ: %1</translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation>(без названия)</translation>
    </message>
    <message>
        <source>Print Article</source>
        <translation>Печать статьи</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>Параметры страницы</translation>
    </message>
    <message>
        <source>No printer is available. Please install one first.</source>
        <translation>Нет доступного принтера. Сначала установите принтер.</translation>
    </message>
    <message>
        <source>Save Article As</source>
        <translation>Сохранить статью как</translation>
    </message>
    <message>
        <source>Html files (*.html *.htm)</source>
        <translation>Файлы HTML (*.html *.htm)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Can&apos;t save article: %1</source>
        <translation>Не удалось сохранить статью: %1</translation>
    </message>
    <message>
        <source>Look up:</source>
        <translation>Искать:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>Failed to initialize hotkeys monitoring mechanism.&lt;br&gt;Make sure your XServer has RECORD extension turned on.</source>
        <translation>Не удалось запустить отслеживание горячих клавиш.&lt;br&gt;Убедитесь, что в X-сервере включено расширение RECORD.</translation>
    </message>
    <message>
        <source>New Release Available</source>
        <translation>Доступна новая версия</translation>
    </message>
    <message>
        <source>Version &lt;b&gt;%1&lt;/b&gt; of Lexmora is now available for download.&lt;br&gt;Click &lt;b&gt;Download&lt;/b&gt; to get to the download page.</source>
        <translation>Версия &lt;b&gt;%1&lt;/b&gt; программы Lexmora доступна для загрузки.&lt;br&gt;Нажмите &lt;b&gt;Загрузить&lt;/b&gt;, чтобы перейти на страницу загрузки.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Загрузить</translation>
    </message>
    <message>
        <source>Skip This Release</source>
        <translation>Пропустить эту версию</translation>
    </message>
    <message>
        <source>Failed to register hotkeys: %1.&lt;br&gt;Make sure that no other program uses them and that the keyboard has their keys.</source>
        <translation>Не удалось зарегистрировать горячие клавиши: %1.&lt;br&gt;Убедитесь, что их не использует другая программа и что на клавиатуре есть эти клавиши.</translation>
    </message>
</context>
<context>
    <name>MediaWiki::MediaWikiDataRequestSlots</name>
    <message>
        <source>XML parse error: %1 at %2,%3</source>
        <translation>Ошибка разбора XML: %1 (строка %2, столбец %3)</translation>
    </message>
</context>
<context>
    <name>MediaWiki::MediaWikiWordSearchRequestSlots</name>
    <message>
        <source>XML parse error: %1 at %2,%3</source>
        <translation>Ошибка разбора XML: %1 (строка %2, столбец %3)</translation>
    </message>
</context>
<context>
    <name>MediaWikisModel</name>
    <message>
        <source>Enabled</source>
        <translation>Включён</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
</context>
<context>
    <name>OrderAndProps</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Dictionary order:</source>
        <translation>Порядок словарей:</translation>
    </message>
    <message>
        <source>Inactive (disabled) dictionaries:</source>
        <translation>Неактивные (отключённые) словари:</translation>
    </message>
    <message>
        <source>Dictionary information</source>
        <translation>Сведения о словаре</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Название:</translation>
    </message>
    <message>
        <source>Total articles:</source>
        <translation>Всего статей:</translation>
    </message>
    <message>
        <source>Total words:</source>
        <translation>Всего слов:</translation>
    </message>
    <message>
        <source>Translates from:</source>
        <translation>Исходный язык:</translation>
    </message>
    <message>
        <source>Translates to:</source>
        <translation>Язык перевода:</translation>
    </message>
    <message>
        <source>Files comprising this dictionary:</source>
        <translation>Файлы словаря:</translation>
    </message>
    <message>
        <source>Adjust the order by dragging and dropping items in it. Drop dictionaries to the inactive group to disable their use.</source>
        <translation>Меняйте порядок, перетаскивая словари мышью. Чтобы отключить словарь, перетащите его в список неактивных.</translation>
    </message>
</context>
<context>
    <name>PathsModel</name>
    <message>
        <source>Path</source>
        <translation>Путь</translation>
    </message>
    <message>
        <source>Recursive</source>
        <translation>С подпапками</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Preferences</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>&amp;Interface</source>
        <translation>&amp;Интерфейс</translation>
    </message>
    <message>
        <source>Tabbed browsing</source>
        <translation>Вкладки</translation>
    </message>
    <message>
        <source>Normally, opening a new tab switches to it immediately.
With this on however, new tabs will be opened without
switching to them.</source>
        <translation>Обычно при открытии новой вкладки программа сразу
переключается на неё. Если этот параметр включён,
новые вкладки открываются без переключения на них.</translation>
    </message>
    <message>
        <source>Open new tabs in background</source>
        <translation>Открывать новые вкладки в фоне</translation>
    </message>
    <message>
        <source>With this on, new tabs are opened just after the
current, active one. Otherwise they are added to
be the last ones.</source>
        <translation>Если этот параметр включён, новые вкладки открываются
сразу после текущей. Иначе они добавляются
в конец.</translation>
    </message>
    <message>
        <source>Open new tabs after the current one</source>
        <translation>Открывать новые вкладки после текущей</translation>
    </message>
    <message>
        <source>When enabled, an icon appears in the sytem tray area which can be used
to open main window and perform other tasks.</source>
        <translation>Если этот параметр включён, в системном трее появляется значок, через который
можно открыть главное окно и выполнить другие действия.</translation>
    </message>
    <message>
        <source>Enable system tray icon</source>
        <translation>Показывать значок в системном трее</translation>
    </message>
    <message>
        <source>With this on, the application starts directly to system tray without showing
its main window.</source>
        <translation>Если этот параметр включён, программа запускается сразу в системный трей,
не показывая главного окна.</translation>
    </message>
    <message>
        <source>Start to system tray</source>
        <translation>Запускать в системный трей</translation>
    </message>
    <message>
        <source>With this on, an attempt to close main window would hide it instead of closing
the application.</source>
        <translation>Если этот параметр включён, при закрытии главного окна программа не завершается,
а лишь прячет окно.</translation>
    </message>
    <message>
        <source>Close to system tray</source>
        <translation>Сворачивать в системный трей при закрытии</translation>
    </message>
    <message>
        <source>Startup</source>
        <translation>Запуск</translation>
    </message>
    <message>
        <source>Automatically starts Lexmora after operation system bootup</source>
        <translation>Автоматически запускать Lexmora после загрузки системы</translation>
    </message>
    <message>
        <source>Start with system</source>
        <translation>Запускать вместе с системой</translation>
    </message>
    <message>
        <source>Interface language:</source>
        <translation>Язык интерфейса:</translation>
    </message>
    <message>
        <source>Display style:</source>
        <translation>Стиль отображения:</translation>
    </message>
    <message>
        <source>&amp;Scan Popup</source>
        <translation>&amp;Всплывающее окно</translation>
    </message>
    <message>
        <source>When enabled, a translation popup window would be shown each time
you point your mouse on any word on the screen (Windows) or select
any word with mouse (Linux). When enabled, you can switch it on and
off from main window or tray icon.</source>
        <translation>Если этот параметр включён, всплывающее окно с переводом появляется
каждый раз, когда вы наводите указатель мыши на слово на экране (Windows)
или выделяете слово мышью (Linux). Само окно можно включать и
выключать из главного окна или через значок в трее.</translation>
    </message>
    <message>
        <source>Enable scan popup functionality</source>
        <translation>Включить всплывающее окно</translation>
    </message>
    <message>
        <source>Chooses whether the scan popup mode is on by default nor not. If checked,
the program would always start with the scan popup active.</source>
        <translation>Определяет, включено ли всплывающее окно сразу после запуска. Если параметр
включён, программа всегда запускается с активным всплывающим окном.</translation>
    </message>
    <message>
        <source>Start with scan popup turned on</source>
        <translation>Запускать с включённым всплывающим окном</translation>
    </message>
    <message>
        <source>With this enabled, the popup would only show up if all chosen keys are
in the pressed state when the word selection changes.</source>
        <translation>Если этот параметр включён, всплывающее окно появляется, только если
при выделении слова нажаты все выбранные клавиши.</translation>
    </message>
    <message>
        <source>Only show popup when all selected keys are kept pressed:</source>
        <translation>Показывать всплывающее окно, только когда нажаты все выбранные клавиши:</translation>
    </message>
    <message>
        <source>Alt key</source>
        <translation>Клавиша Alt</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Ctrl key</source>
        <translation>Клавиша Ctrl</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Shift key</source>
        <translation>Клавиша Shift</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Windows key or Meta key</source>
        <translation>Клавиша Windows или Meta</translation>
    </message>
    <message>
        <source>Win/Meta</source>
        <translation>Win/Meta</translation>
    </message>
    <message>
        <source>Left Alt only</source>
        <translation>Только левая Alt</translation>
    </message>
    <message>
        <source>Left Alt</source>
        <translation>Левая Alt</translation>
    </message>
    <message>
        <source>Right Alt only</source>
        <translation>Только правая Alt</translation>
    </message>
    <message>
        <source>Right Alt</source>
        <translation>Правая Alt</translation>
    </message>
    <message>
        <source>Left Ctrl only</source>
        <translation>Только левая Ctrl</translation>
    </message>
    <message>
        <source>Left Ctrl</source>
        <translation>Левая Ctrl</translation>
    </message>
    <message>
        <source>Right Ctrl only</source>
        <translation>Только правая Ctrl</translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <translation>Правая Ctrl</translation>
    </message>
    <message>
        <source>Left Shift only</source>
        <translation>Только левая Shift</translation>
    </message>
    <message>
        <source>Left Shift</source>
        <translation>Левая Shift</translation>
    </message>
    <message>
        <source>Right Shift only</source>
        <translation>Только правая Shift</translation>
    </message>
    <message>
        <source>Right Shift</source>
        <translation>Правая Shift</translation>
    </message>
    <message>
        <source>Normally, in order to activate a popup you have to
maintain the chosen keys pressed while you select
a word. With this enabled, the chosen keys may also
be pressed shorty after the selection is done.</source>
        <translation>Обычно, чтобы вызвать всплывающее окно, выбранные
клавиши нужно удерживать во время выделения слова.
Если этот параметр включён, их можно нажать
и вскоре после того, как слово выделено.</translation>
    </message>
    <message>
        <source>Keys may also be pressed afterwards, within</source>
        <translation>Клавиши можно нажать и после выделения, в течение</translation>
    </message>
    <message>
        <source>To avoid false positives, the keys are only monitored
after the selection&apos;s done for a limited amount of
seconds, which is specified here.</source>
        <translation>Чтобы избежать ложных срабатываний, клавиши
отслеживаются после выделения лишь ограниченное
число секунд, которое задаётся здесь.</translation>
    </message>
    <message>
        <source>secs</source>
        <translation>с</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <source>Use the following hotkey to show or hide the main window:</source>
        <translation>Показывать и скрывать главное окно сочетанием клавиш:</translation>
    </message>
    <message>
        <source>Use the following hotkey to translate a word from clipboard:</source>
        <translation>Переводить слово из буфера обмена сочетанием клавиш:</translation>
    </message>
    <message>
        <source>The hotkeys are global and work from any program and within any context as long as Lexmora is running in background.</source>
        <translation>Горячие клавиши глобальные: они действуют в любой программе и в любой ситуации, пока Lexmora работает в фоне.</translation>
    </message>
    <message>
        <source>&amp;Audio</source>
        <translation>&amp;Звук</translation>
    </message>
    <message>
        <source>Auto-pronounce words in main window</source>
        <translation>Произносить слова в главном окне автоматически</translation>
    </message>
    <message>
        <source>Auto-pronounce words in scan popup</source>
        <translation>Произносить слова во всплывающем окне автоматически</translation>
    </message>
    <message>
        <source>Program to play audio files:</source>
        <translation>Программа для воспроизведения звука:</translation>
    </message>
    <message>
        <source>&amp;Network</source>
        <translation>&amp;Сеть</translation>
    </message>
    <message>
        <source>Enable if you wish to use a proxy server
for all program&apos;s network requests.</source>
        <translation>Включите, если программа должна выходить
в сеть через прокси-сервер.</translation>
    </message>
    <message>
        <source>Use proxy server</source>
        <translation>Использовать прокси-сервер</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Тип:</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Сервер:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Порт:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Пользователь:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>When this is enabled, the program periodically
checks if a new, updated version of Lexmora
is available for download. If it is so, the program
informs the user about it and prompts to open a
download page.</source>
        <translation>Если этот параметр включён, программа время от
времени проверяет, не вышла ли новая версия Lexmora.
Если вышла, программа сообщает об этом и
предлагает открыть страницу загрузки.</translation>
    </message>
    <message>
        <source>Check for new program releases periodically</source>
        <translation>Периодически проверять наличие новых версий</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Как в системе</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Обычный</translation>
    </message>
    <message>
        <source>Lingvo</source>
        <translation>Lingvo</translation>
    </message>
    <message>
        <source>Changing Language</source>
        <translation>Смена языка</translation>
    </message>
    <message>
        <source>Restart the program to apply the language change.</source>
        <translation>Новый язык интерфейса вступит в силу после перезапуска программы.</translation>
    </message>
</context>
<context>
    <name>Romaji</name>
    <message>
        <source>Hepburn Romaji for Hiragana</source>
        <translation>Ромадзи Хэпбёрна для хираганы</translation>
    </message>
    <message>
        <source>Hepburn Romaji for Katakana</source>
        <translation>Ромадзи Хэпбёрна для катаканы</translation>
    </message>
</context>
<context>
    <name>RussianTranslit</name>
    <message>
        <source>Russian Transliteration</source>
        <translation>Русская транслитерация</translation>
    </message>
</context>
<context>
    <name>ScanPopup</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>word</source>
        <translation>слово</translation>
    </message>
    <message>
        <source>List Matches (Alt+M)</source>
        <translation>Список совпадений (Alt+M)</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Alt+M</source>
        <translation>Alt+M</translation>
    </message>
    <message>
        <source>Pronounce Word (Alt+S)</source>
        <translation>Произнести слово (Alt+S)</translation>
    </message>
    <message>
        <source>Alt+S</source>
        <translation>Alt+S</translation>
    </message>
</context>
<context>
    <name>SoundDirsModel</name>
    <message>
        <source>Path</source>
        <translation>Путь</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
</context>
<context>
    <name>Sources</name>
    <message>
        <source>Files</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>Paths to search for the dictionary files:</source>
        <translation>Папки, в которых искать файлы словарей:</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Добавить...</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Удалить</translation>
    </message>
    <message>
        <source>Re&amp;scan now</source>
        <translation>&amp;Пересканировать</translation>
    </message>
    <message>
        <source>Sound Dirs</source>
        <translation>Папки звуков</translation>
    </message>
    <message>
        <source>Make dictionaries from bunches of audiofiles by adding paths here:</source>
        <translation>Папки со звуковыми файлами, из которых составить словари:</translation>
    </message>
    <message>
        <source>Morphology</source>
        <translation>Морфология</translation>
    </message>
    <message>
        <source>Path to a directory with Hunspell/Myspell dictionaries:</source>
        <translation>Папка со словарями Hunspell/Myspell:</translation>
    </message>
    <message>
        <source>&amp;Change...</source>
        <translation>&amp;Изменить...</translation>
    </message>
    <message>
        <source>Available morphology dictionaries:</source>
        <translation>Доступные морфологические словари:</translation>
    </message>
    <message>
        <source>Each morphology dictionary appears as a
separate auxiliary dictionary which
provides stem words for searches and
spelling suggestions for mistyped words.
Add appropriate dictionaries to the bottoms
of the appropriate groups to use them.</source>
        <translation>Каждый морфологический словарь
появляется как отдельный вспомогательный
словарь: он подставляет в поиск основы слов
и предлагает варианты для слов с опечатками.
Чтобы им пользоваться, добавьте его
в конец подходящих групп.</translation>
    </message>
    <message>
        <source>Wikipedia</source>
        <translation>Википедия</translation>
    </message>
    <message>
        <source>Wikipedia (MediaWiki) sites:</source>
        <translation>Сайты Википедии (MediaWiki):</translation>
    </message>
    <message>
        <source>Websites</source>
        <translation>Сайты</translation>
    </message>
    <message>
        <source>Any websites. A string %LXWORD% will be replaced with the query word:</source>
        <translation>Любые сайты. Строка %LXWORD% заменяется искомым словом:</translation>
    </message>
    <message>
        <source>Alternatively, use %LX1251% for CP1251, %LXISO1% for ISO 8859-1.</source>
        <translation>Для кодировки CP1251 используйте %LX1251%, для ISO 8859-1 — %LXISO1%.</translation>
    </message>
    <message>
        <source>Transliteration</source>
        <translation>Транслитерация</translation>
    </message>
    <message>
        <source>Russian transliteration</source>
        <translation>Русская транслитерация</translation>
    </message>
    <message>
        <source>German transliteration</source>
        <translation>Немецкая транслитерация</translation>
    </message>
    <message>
        <source>Enables to use the Latin alphabet to write the Japanese language</source>
        <translation>Позволяет записывать японские слова латиницей</translation>
    </message>
    <message>
        <source>Japanese Romaji</source>
        <translation>Японская латиница (ромадзи)</translation>
    </message>
    <message>
        <source>Systems:</source>
        <translation>Системы:</translation>
    </message>
    <message>
        <source>The most widely used method of transcription of Japanese,
based on English phonology</source>
        <translation>Самая распространённая система латинизации японского,
основанная на английской фонетике</translation>
    </message>
    <message>
        <source>Hepburn</source>
        <translation>Хэпбёрн</translation>
    </message>
    <message>
        <source>The most regular system, having a one-to-one relation to the
kana writing systems. Standardized as ISO 3602

Not implemented yet in Lexmora.</source>
        <translation>Самая последовательная система, взаимно однозначно
соответствующая записи каной. Стандартизирована как ISO 3602

В Lexmora пока не реализована.</translation>
    </message>
    <message>
        <source>Nihon-shiki</source>
        <translation>Нихон-сики</translation>
    </message>
    <message>
        <source>Based on Nihon-shiki system, but modified for modern standard Japanese.
Standardized as ISO 3602

Not implemented yet in Lexmora.</source>
        <translation>Основана на системе Нихон-сики, но приспособлена к современному японскому.
Стандартизирована как ISO 3602

В Lexmora пока не реализована.</translation>
    </message>
    <message>
        <source>Kunrei-shiki</source>
        <translation>Кунрэй-сики</translation>
    </message>
    <message>
        <source>Syllabaries:</source>
        <translation>Слоговые азбуки:</translation>
    </message>
    <message>
        <source>Hiragana Japanese syllabary</source>
        <translation>Японская слоговая азбука хирагана</translation>
    </message>
    <message>
        <source>Hiragana</source>
        <translation>Хирагана</translation>
    </message>
    <message>
        <source>Katakana Japanese syllabary</source>
        <translation>Японская слоговая азбука катакана</translation>
    </message>
    <message>
        <source>Katakana</source>
        <translation>Катакана</translation>
    </message>
    <message>
        <source>Choose a directory</source>
        <translation>Выберите папку</translation>
    </message>
    <message>
        <source>Confirm removal</source>
        <translation>Подтверждение удаления</translation>
    </message>
    <message>
        <source>Remove directory &lt;b&gt;%1&lt;/b&gt; from the list?</source>
        <translation>Убрать папку &lt;b&gt;%1&lt;/b&gt; из списка?</translation>
    </message>
    <message>
        <source>Remove site &lt;b&gt;%1&lt;/b&gt; from the list?</source>
        <translation>Убрать сайт &lt;b&gt;%1&lt;/b&gt; из списка?</translation>
    </message>
</context>
<context>
    <name>WebSitesModel</name>
    <message>
        <source>Enabled</source>
        <translation>Включён</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
</context>
<context>
    <name>WordFinder</name>
    <message>
        <source>Failed to query some dictionaries.</source>
        <translation>Не удалось опросить некоторые словари.</translation>
    </message>
</context>
</TS>
