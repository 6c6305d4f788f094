// Pelorim sample game: materials several models share.

models/mapobjects/sample/common/stone
{
	qer_editorimage models/mapobjects/sample/common/stone.jpg
	{
		map models/mapobjects/sample/common/stone.jpg
		rgbGen identity
	}
}
